// Image helpers over the platform's decoder.
#include "Images.h"
#include "Language.h"
#include "Metrics.h"
#include "device/Device.h"
#include "handles/UniqueHandle.h"
#include "imaging/Imaging.h"
#include "imgdecmp/ImageDecompress.h"

#include <string>

namespace common {
namespace {

// Screen bits per pixel, read once and kept.
int g_screenDepth = 0;

int ScreenDepth() {
    if (!g_screenDepth) {
        HDC screen = GetDC(nullptr);
        g_screenDepth = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
    }
    return g_screenDepth;
}

// The whole image is handed over at once, so the data callback reports no further bytes; the
// progress callback ignores its calls.
DWORD NoMoreData(LPSTR, DWORD, LPARAM) { return 0; }
void KeepDecoding(void*, BOOL, LPARAM) {}

bool SizeOf(HBITMAP bitmap, int* width, int* height) {
    BITMAP info;
    // A failed query or a zero width or height gives false; a negative height (top-down bitmap) is
    // reported as positive.
    if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth < 1 || info.bmHeight < 1) return false;
    if (width) *width = info.bmWidth;
    if (height) *height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    return true;
}

// The bytes of a host file below 64 MB (none for a larger or empty one); false when it cannot be
// opened.
bool ReadSmallFile(const std::wstring& hostPath, std::string* bytes) {
    // The handle is closed when `file` leaves scope.
    const platform::UniqueFile file(
        CreateFileW(hostPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size;
    // 64 << 20 is 67108864 bytes; an empty or larger file leaves `bytes` empty yet returns true,
    // and a short or failed read keeps only the bytes read.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr)) read = 0;
        bytes->resize(read);
    }
    return true;
}

} // namespace

HBITMAP DecodeImage(const void* bytes, size_t length, int* width, int* height) {
    // The length is capped so it fits the decoder's DWORD size fields.
    if (!bytes || length == 0 || length > 0x7FFFFFFF) return nullptr;
    HBITMAP bitmap = nullptr;
    platform::DecompressImageInfo info = {};
    info.dwSize = sizeof(info);
    info.pbBuffer = static_cast<BYTE*>(const_cast<void*>(bytes));
    info.dwBufferMax = static_cast<DWORD>(length);
    info.dwBufferCurrent = static_cast<DWORD>(length);
    info.phBM = &bitmap;
    info.iBitDepth = ScreenDepth();
    info.iScale = 100;
    info.iMaxWidth = 10000;
    info.iMaxHeight = 10000;
    info.pfnGetData = NoMoreData;
    info.pfnImageProgress = KeepDecoding;
    info.crTransparentOverride = static_cast<COLORREF>(-1);
    // A failed decode or no bitmap gives null; a bitmap whose size cannot be read is deleted
    // before null is returned.
    if (FAILED(platform::DecompressImageIndirect(&info)) || !bitmap) return nullptr;
    if (!SizeOf(bitmap, width, height)) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP LoadImageFile(const wchar_t* path, int* width, int* height) {
    std::wstring host;
    if (!path || !platform::MapDevicePath(path, &host)) return nullptr;
    // From platform 5 on, the platform decodes the file from its path; before that, the file is
    // read into memory and decoded here.
    if (IsPlatform5OrLater()) return platform::DecodeImageFile(host.c_str(), width, height);
    std::string bytes;
    if (!ReadSmallFile(host, &bytes)) return nullptr;
    return DecodeImage(bytes.data(), bytes.size(), width, height);
}

HBITMAP LoadPngResource(UINT id, const wchar_t* type, HINSTANCE instance, int* width, int* height) {
    // A null instance means the own module, and a null type means "PNG".
    if (!instance) instance = OwnInstance();
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), type ? type : L"PNG");
    if (!resource) return nullptr;
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? DecodeImage(bytes, SizeofResource(instance, resource), width, height) : nullptr;
}

HIMAGELIST LoadPngImageList(UINT id, int width, int height, int initial, HINSTANCE instance) {
    HBITMAP strip = LoadPngResource(id, L"PNG", instance, nullptr, nullptr);
    if (!strip) return nullptr;
    // The strip is cut into images `width` by `height`, with magenta as the transparent colour;
    // the list grows by one image at a time past `initial`.
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLORDDB | ILC_MASK, initial, 1);
    if (list) ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    // The strip is deleted whether or not the list was made; ImageList_AddMasked copies the images
    // into the list.
    DeleteObject(strip);
    return list;
}

} // namespace common
