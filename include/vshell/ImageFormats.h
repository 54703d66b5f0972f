// The outside image-format module (VImgFmts.dll) as the shell library uses it: its load interface,
// its decoders and the options of a decode. The module decodes picture files into bitmap surfaces of
// a MemoryManager; the shell library hands it the formats it expects and a cancel check.
#pragma once

#include "vshell/Folder.h"
#include "vshell/Memory.h"

#include <stdint.h>

// One format: its description, its default extension and its extensions (each NUL-terminated, the
// list ending with an empty string), and flags that go to the module unchanged (the shell library
// only tests the top bit). An entry without an extension list ends a table.
struct ImageFormatEntry {
    const wchar_t* description;
    const wchar_t* defaultExtension;
    const wchar_t* extensions;
    uint8_t flags;
};

// A decoder the module made for one file. The shell library calls slots 1, 5 and 6 only.
struct ImageDecoder {
    virtual void Slot0() = 0;
    // Decodes the stream into `image` (a fresh surface the decoder fills through the options' memory
    // manager); 0 on success, else a failure code.
    virtual uint32_t Decode(ShellStream* stream, BitmapSurface* image, const struct ImageDecodeOptions* options) = 0;
    virtual void Slot2() = 0;
    virtual void Slot3() = 0;
    virtual void Slot4() = 0;
    // Called after a failed Decode.
    virtual void DecodeFailed() = 0;
    virtual void Release() = 0;
};

// Options of a decode (44 bytes on the 32-bit device; `size` holds sizeof).
struct ImageDecodeOptions {
    uint32_t size;
    uint32_t flags;    // kDecodeFit or kDecodeFill (with kDecodeScaled added by the shell library)
    int32_t maxWidth;  // minus the largest width wanted
    int32_t maxHeight; // minus the largest height wanted
    uint32_t reserved1;
    MemoryManager* memory; // for the picture's bitmap
    uint32_t reserved2;
    uint32_t background; // 0xFFFFFF
    uint8_t reserved3[12];
};

constexpr uint32_t kDecodeFit = 0x1144;
constexpr uint32_t kDecodeFill = 0x1148;
constexpr uint32_t kDecodeScaled = 0x20; // added whenever 0x100, 0x200 or 0x400 is set

// What VGetImageLoadInterface returns (40 bytes on the 32-bit device; `size` holds sizeof).
struct ImageLoadInterface {
    uint32_t size;
    uint32_t version; // kImageLoadVersion
    const ImageFormatEntry* formats;
    // Makes a decoder for the file at `path`; non-zero on success.
    int(__cdecl* createDecoder)(ImageDecoder** decoder, const wchar_t* path);
    void(__cdecl* setMemoryManager)(MemoryManager* memory);
    // `check` answers non-zero while decoding should stop; it is called on the decoding thread.
    void(__cdecl* setCancelCheck)(int(__cdecl* check)());
    uint8_t reserved[16];
};

constexpr uint32_t kImageLoadVersion = 300;

// The module's exports.
typedef const ImageLoadInterface*(__cdecl* GetImageLoadInterfaceFunction)();
typedef void(__cdecl* SetLanguageFunction)(uint32_t languageId);

// Image status codes.
constexpr uint32_t kImageFailed = 0x20000001;
constexpr uint32_t kImageCannotOpen = 0x20000004;
constexpr uint32_t kImageNoDecoder = 0x20000009;
