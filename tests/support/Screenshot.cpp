// Gallery pictures of the (virtual) desktop.
#include "Screenshot.h"
#include "PngFile.h"

namespace testing_support {
namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    // An unset variable returns 0, and a value that does not fit returns the size needed (at least
    // MAX_PATH); both give "".
    return length && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

} // namespace

std::wstring GalleryTag() {
    return Environment(L"VSHELL_GALLERY_TAG");
}

bool GalleryShot(const std::wstring& name) {
    const std::wstring folder = Environment(L"VSHELL_GALLERY_DIR");
    // Outside a gallery run nothing is captured, and the result counts as success.
    if (folder.empty()) return true;
    const Shot shot = CaptureScreen();
    const std::wstring tag = GalleryTag();
    // For example, name "menu" with tag "240x320-zh" gives <dir>\menu-240x320-zh.png; with no tag
    // the suffix is left out.
    return WritePng(folder + L"\\" + name + (tag.empty() ? L"" : L"-" + tag) + L".png", shot.width,
                    shot.height, shot.pixels);
}

} // namespace testing_support
