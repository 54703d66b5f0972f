// A stand-in for the outside image-format module. It decodes one made-up format: "FIMG", then width,
// height, bits (16 or 32) and a delay in milliseconds as 32-bit numbers, then the rows top-down without
// padding. During the delay it asks the cancel check every few milliseconds. Tests read what it saw
// through FakeImageState. Built twice: as the real interface version and as an old one.
#include "FakeImageFormats.h"
#include "vshell/ImageFormats.h"

#include <windows.h>

#include <string.h>

#ifndef FAKE_IMAGE_VERSION
#define FAKE_IMAGE_VERSION 300
#endif

namespace {

FakeImageCalls g_calls = {};
// Stays null until the host calls SetCancelCheck; while it is null the delay loop in Decode only
// sleeps and cannot be cancelled.
int(__cdecl* g_cancel)() = nullptr;

// The list ends with an entry whose pointers are all null and whose number is zero.
const ImageFormatEntry kOwnFormats[] = {
    {L"Made-up", L"fimg", L"fimg\0", 0x80},
    {nullptr, nullptr, nullptr, 0},
};

// Filled by a single Read of 20 bytes: four magic characters, then four 32-bit numbers with no
// padding between them.
struct Header {
    char magic[4];
    uint32_t width, height, bits, delay;
};

class Decoder final : public ImageDecoder {
  public:
    void Slot0() override {}
    uint32_t Decode(ShellStream* stream, BitmapSurface* image, const ImageDecodeOptions* options) override {
        // The options are recorded before any check, so tests see them even when the decode then
        // fails.
        ++g_calls.decodes;
        g_calls.lastFlags = options->flags;
        g_calls.lastMaxWidth = options->maxWidth;
        g_calls.lastMaxHeight = options->maxHeight;
        g_calls.lastOptionsSize = options->size;
        g_calls.lastBackground = options->background;
        Header header{};
        if (stream->Read(&header, sizeof(header)) != sizeof(header) || memcmp(header.magic, "FIMG", 4) != 0 ||
            (header.bits != 16 && header.bits != 32) || !options->memory)
            return kImageFailed;
        const DWORD start = GetTickCount();
        // Unsigned subtraction keeps the wait correct if the tick count wraps around; a delay of 0
        // skips the loop.
        while (GetTickCount() - start < header.delay) {
            if (g_cancel && g_cancel()) {
                ++g_calls.cancelled;
                return kImageFailed;
            }
            Sleep(2);
        }
        // Sixteen-bit images get the usual 5-6-5 red, green and blue masks; 32-bit images get
        // none.
        static const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        if (!options->memory->CreateBitmap(image, static_cast<int>(header.width), static_cast<int>(header.height),
                                           static_cast<int>(header.bits), header.bits == 16 ? masks : nullptr,
                                           header.bits == 16 ? 3 : 0, 0))
            return kImageFailed;
        // Rows carry no padding, so width 3 at 16 bits gives 6 bytes per row. Each row is placed
        // by the surface's own topRowOffset and rowStep.
        const uint32_t rowBytes = header.width * header.bits / 8;
        for (uint32_t row = 0; row < header.height; ++row) {
            uint8_t* to = image->pixels + image->topRowOffset + static_cast<intptr_t>(row) * image->rowStep;
            // A short row frees the bitmap and zeroes the surface, so the caller never gets a
            // half-filled image.
            if (stream->Read(to, rowBytes) != rowBytes) {
                options->memory->FreeBitmap(image);
                memset(image, 0, sizeof(*image));
                return kImageFailed;
            }
        }
        return 0;
    }
    void Slot2() override {}
    void Slot3() override {}
    void Slot4() override {}
    void DecodeFailed() override { ++g_calls.failedCalls; }
    // The decoder deletes itself here and must not be touched afterwards.
    void Release() override {
        ++g_calls.released;
        delete this;
    }
};

// Always succeeds. Only 259 characters of the path are copied into a zeroed buffer, so the last
// element stays the terminator.
int __cdecl CreateDecoder(ImageDecoder** decoder, const wchar_t* path) {
    ++g_calls.created;
    wcsncpy(g_calls.lastPath, path, 259);
    *decoder = new Decoder();
    return 1;
}

void __cdecl SetMemoryManager(MemoryManager* memory) { g_calls.memory = memory; }
void __cdecl SetCancelCheck(int(__cdecl* check)()) {
    g_cancel = check;
    ++g_calls.cancelCheckSet;
}

const ImageLoadInterface kInterface = {sizeof(ImageLoadInterface), FAKE_IMAGE_VERSION, kOwnFormats,
                                       CreateDecoder, SetMemoryManager, SetCancelCheck, {}};

} // namespace

extern "C" __declspec(dllexport) const ImageLoadInterface* __cdecl VGetImageLoadInterface() { return &kInterface; }
extern "C" __declspec(dllexport) void __cdecl VSetLanguage(uint32_t languageId) { g_calls.languageId = languageId; }
extern "C" __declspec(dllexport) FakeImageCalls* __cdecl FakeImageState() { return &g_calls; }
