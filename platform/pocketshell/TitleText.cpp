// Fitting the title bar's caption.
#include "pocketshell/TitleText.h"

namespace platform {
namespace {

constexpr wchar_t kEllipsis[] = L"\x2026";

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

} // namespace

HFONT CreateTitleFont(int barHeight) {
    LOGFONTW description{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
    description.lfHeight = -(barHeight * 11 / 20);
    description.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&description);
}

std::wstring FitCaption(HDC dc, const std::wstring& caption, int width) {
    if (caption.find(L'\\') == std::wstring::npos || TextWidth(dc, caption) <= width) return caption;
    // Drop whole folders from the front while that keeps the last name whole...
    const size_t last = caption.find_last_of(L'\\', caption.size() > 1 ? caption.size() - 2 : 0);
    for (size_t slash = caption.find(L'\\', 1); slash != std::wstring::npos && slash <= last;
         slash = caption.find(L'\\', slash + 1)) {
        const std::wstring candidate = kEllipsis + caption.substr(slash);
        if (TextWidth(dc, candidate) <= width) return candidate;
    }
    // ...then characters from the front of the last name.
    for (size_t start = last + 1; start + 1 < caption.size(); ++start) {
        const std::wstring candidate = kEllipsis + caption.substr(start);
        if (TextWidth(dc, candidate) <= width) return candidate;
    }
    return kEllipsis + caption.substr(caption.size() - 1);
}

} // namespace platform
