// The strips' bubble. It is a plain "Static" window whose painting is taken over through a subclass,
// so that the label can be two centred lines in the skin's colours.
#include "Bubble.h"

#include "list/SkinPaint.h"

#include <commctrl.h>

#include <algorithm>

namespace shell {

namespace {

// This id goes to SetWindowSubclass and to both RemoveWindowSubclass calls, and all three must
// match for the removal to find this subclass.
constexpr UINT_PTR kSubclassId = 0x7B0B;

// The system font enlarged by `extra` pixels, bold; ClearType where the platform has it.
UniqueFont MakeBubbleFont(int extra) {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    // If the stock font reports a zero height, 16 is used instead. The negative height asks GDI
    // for a character height, so a base of 16 plus 23 gives -39.
    const int base = font.lfHeight ? abs(font.lfHeight) : 16;
    font.lfHeight = -(base + extra);
    font.lfWidth = 0;
    font.lfWeight = FW_BOLD;
    font.lfQuality = CLEARTYPE_QUALITY;
    return UniqueFont(CreateFontIndirectW(&font));
}

void DrawCentred(HDC dc, const std::wstring& line, const RECT& rect) {
    RECT box = rect;
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

Bubble::~Bubble() {
    // The subclass is removed before DestroyWindow, so WM_NCDESTROY never reaches Procedure with a
    // pointer to this Bubble while it is being destroyed.
    if (m_window && IsWindow(m_window)) {
        RemoveWindowSubclass(m_window, Procedure, kSubclassId);
        DestroyWindow(m_window);
    }
}

bool Bubble::Visible() const { return m_window && IsWindowVisible(m_window); }

void Bubble::Hide() {
    m_text.clear();
    if (m_window) ShowWindow(m_window, SW_HIDE);
}

void Bubble::Show(HWND list, const std::wstring& text, const SkinTable& colours, int border) {
    if (text.empty()) {
        Hide();
        return;
    }
    // When the visible bubble already shows this label, ignoring case, the call returns early. The
    // window text, position and painting are then left alone.
    if (Visible() && CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), -1, m_text.c_str(), -1) ==
                         CSTR_EQUAL)
        return;
    const bool newBorder = border != m_border;
    m_colours = colours;
    m_border = border;
    // Both font sizes scale with the border, so a new border drops the two cached fonts, and
    // FontFor makes them again on the next paint.
    if (newBorder) m_largeFont.Reset(), m_smallFont.Reset();
    // At border 2 the bubble is 140 by 100 pixels.
    const int width = 70 * border, height = 50 * border;
    if (!m_window) {
        m_window = CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_CENTER, 0, 0, width, height, list, nullptr,
                                   nullptr, nullptr);
        // If creation fails, the call returns before m_text changes, and the next Show tries
        // again.
        if (!m_window) return;
        // The subclass data is this pointer, so the window must not outlive the Bubble; the
        // destructor removes the subclass first.
        SetWindowSubclass(m_window, Procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    m_text = text;
    SetWindowTextW(m_window, text.c_str());
    RECT client;
    GetClientRect(list, &client);
    // The bubble is centred in the list's client area, so a 300 by 400 client at border 1 places
    // it at (115, 175).
    SetWindowPos(m_window, HWND_TOP, (client.right - width) / 2, (client.bottom - height) / 2, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
}

HFONT Bubble::FontFor(const std::wstring& text) {
    const bool shortLabel = text.size() <= 3 && text.find(L'\n') == std::wstring::npos;
    UniqueFont& font = shortLabel ? m_largeFont : m_smallFont;
    // At border 2 the large font adds 46 pixels to the system height and the small font adds 6 * 2
    // + 1 = 13.
    if (!font) font = MakeBubbleFont(shortLabel ? 23 * m_border : 6 * m_border + (m_border > 1 ? 1 : 0));
    return font.Get();
}

void Bubble::Paint(HDC dc, const RECT& client) {
    PaintSkinSlot(dc, client, m_colours, barslot::kBackground);
    SelectedObject font(dc, FontFor(m_text));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_colours.Colour(barslot::kText));
    const size_t feed = m_text.find(L'\n');
    if (feed == std::wstring::npos) {
        DrawCentred(dc, m_text, client);
        return;
    }
    // Two lines split the height at the middle, so a client 100 high draws rows 0 to 50 and 50 to
    // 100.
    const int middle = (client.top + client.bottom) / 2;
    DrawCentred(dc, m_text.substr(0, feed), {client.left, client.top, client.right, middle});
    DrawCentred(dc, m_text.substr(feed + 1), {client.left, middle, client.right, client.bottom});
}

LRESULT CALLBACK Bubble::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR self) {
    auto* bubble = reinterpret_cast<Bubble*>(self);
    switch (message) {
    case WM_ERASEBKGND:
        // Returning 1 without erasing leaves the background to Paint, which fills the whole client
        // with the skin's background slot.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        bubble->Paint(dc, client);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, Procedure, kSubclassId);
        // m_window is cleared only when it is this window, which keeps Visible, Hide and the
        // destructor away from the destroyed handle.
        if (bubble->m_window == window) bubble->m_window = nullptr;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace shell
