// The progress window.
#include "ProgressWindow.h"
#include "Controls.h"
#include "Language.h"
#include "MessagePump.h"
#include "ProgressTexts.h"
#include "ShellResources.h"
#include "screen/Screen.h"

#include <algorithm>
#include <vector>

namespace shell {
namespace {

int LineControl(ProgressLine line) {
    switch (line) {
    case ProgressLine::Caption:
        return IDC_PROGRESS_CAPTION;
    case ProgressLine::Speed:
        return IDC_PROGRESS_SPEED;
    case ProgressLine::Source:
        return IDC_PROGRESS_SOURCE;
    case ProgressLine::Target:
        break;
    }
    return IDC_PROGRESS_TARGET;
}

int BarControl(ProgressBar bar) { return bar == ProgressBar::Main ? IDC_PROGRESS_MAIN : IDC_PROGRESS_FILE; }

std::wstring RemainingFormat() {
    wchar_t format[64];
    return common::LoadStr(IDS_PROGRESS_REMAINING, format, 64);
}

// A window's device context with the window's font selected, released with the selection undone.
class FontDc {
public:
    explicit FontDc(HWND window) : m_window(window), m_dc(GetDC(window)) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        m_old = SelectObject(m_dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDc() {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_window, m_dc);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;

    SIZE Extent(const std::wstring& text) const {
        SIZE size{0, 0};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    int TextHeight() const {
        TEXTMETRICW metrics{};
        GetTextMetricsW(m_dc, &metrics);
        return metrics.tmHeight + metrics.tmExternalLeading;
    }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old;
};

} // namespace

ProgressWindow::ProgressWindow(HWND owner, uint32_t total, bool dual, TickSource& clock)
    : DialogBase(IDD_PROGRESS, owner), m_model(*this, clock, total, dual, RemainingFormat()), m_dual(dual) {}

bool ProgressWindow::Open() {
    if (!CreateModeless()) return false;
    SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(Window());
    return true;
}

BOOL ProgressWindow::OnInit() {
    m_banner = BannerPicture::Load(BannerPicture::OwnFolder());
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 0, 0, Window(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBannerControl)),
                    common::OwnInstance(), nullptr);
    // The bar class is registered for this library only; a template from a language module would
    // look for it in that module and fail, so the bars are made here.
    for (const int bar : {IDC_PROGRESS_MAIN, IDC_PROGRESS_FILE}) {
        const DWORD shown = bar == IDC_PROGRESS_MAIN || m_dual ? WS_VISIBLE : 0;
        CreateWindowExW(0, common::kProgressClass, L"", WS_CHILD | shown, 0, 0, 0, 0, Window(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(bar)), common::OwnInstance(), nullptr);
    }
    SetBold(IDC_PROGRESS_CAPTION);
    // It has its own Cancel button: no soft keys.
    SetFullScreen(false, true);
    m_model.Begin();
    // No focus: a focused control would activate the window and take the keyboard from the owner.
    return FALSE;
}

bool ProgressWindow::OnCommand(int control, int) {
    switch (control) {
    case IDCANCEL:
        m_model.Cancel();
        return true;
    case IDOK:
    case 8:
    case 702:
        // The window closes only when its owner says so; Enter must not end it.
        return true;
    }
    return false;
}

bool ProgressWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DISPLAYCHANGE) {
        // The screen turned: cover it again; the new size lays the window out.
        SetFullScreen(false, true);
        return false;
    }
    if (!ProgressModel::IsProgressMessage(message)) return false;
    try {
        *result = m_model.Handle(message, wParam, lParam);
    } catch (...) {
        // Out of memory for a text: the operation goes on without it.
        *result = m_model.Cancelled();
    }
    return true;
}

// ---- Layout

void ProgressWindow::Layout() {
    DialogBase::Layout();
    PlaceBanner();
    MeasurePathChars();

    HWND window = Window();
    RECT client;
    GetClientRect(window, &client);
    // Distances in dialog units, so that they grow with the font on high-resolution screens.
    RECT units{4, 3, 50, 14};
    MapDialogRect(window, &units);
    const int margin = units.left, gap = units.top;
    const int textHeight =
        std::max(FontDc(window).TextHeight(), FontDc(GetDlgItem(window, IDC_PROGRESS_CAPTION)).TextHeight());
    // Chinese letters come from a linked font that reaches above and below the dialog font's cell.
    const int lineHeight = textHeight + textHeight / 4;
    const int barHeight = textHeight + textHeight / 2;
    const int width = client.right - 2 * margin;

    HWND cancel = GetDlgItem(window, IDCANCEL);
    wchar_t label[64] = L"";
    GetWindowTextW(cancel, label, 64);
    const int buttonWidth =
        std::min(width, std::max<int>(units.right, FontDc(cancel).Extent(label).cx + 4 * margin));
    const int buttonHeight = std::max<int>(units.bottom, textHeight + 2 * gap);
    const int buttonTop = client.bottom - margin - buttonHeight;
    MoveWindow(cancel, (client.right - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight, TRUE);

    // The visible style, not IsWindowVisible: the first layout runs before the dialog is shown.
    std::vector<HWND> bars;
    for (int control : {IDC_PROGRESS_MAIN, IDC_PROGRESS_FILE}) {
        HWND bar = GetDlgItem(window, control);
        if (GetWindowLongPtrW(bar, GWL_STYLE) & WS_VISIBLE) bars.push_back(bar);
    }
    const int lines = 4;
    RECT banner{};
    GetWindowRect(GetDlgItem(window, kProgressBannerControl), &banner);
    const int bannerHeight = banner.bottom - banner.top;

    // The gaps after the banner, between lines, before the bars, between bars and above the button
    // shrink together when a landscape screen is short of height.
    int afterBanner = 2 * gap, betweenLines = gap / 2, beforeBars = 2 * gap, betweenBars = gap,
        beforeButton = gap;
    const int fixed = bannerHeight + lines * lineHeight + static_cast<int>(bars.size()) * barHeight;
    const int wanted = afterBanner + (lines - 1) * betweenLines + beforeBars +
                       static_cast<int>(bars.size() - 1) * betweenBars + beforeButton;
    const int room = buttonTop - fixed;
    if (room < wanted) {
        const auto shrink = [&](int& distance) { distance = std::max(0, distance * room / wanted); };
        for (int* distance : {&afterBanner, &betweenLines, &beforeBars, &betweenBars}) shrink(*distance);
    }

    int y = bannerHeight + afterBanner;
    for (int control : {IDC_PROGRESS_CAPTION, IDC_PROGRESS_SPEED, IDC_PROGRESS_SOURCE, IDC_PROGRESS_TARGET}) {
        MoveWindow(GetDlgItem(window, control), margin, y, width, lineHeight, TRUE);
        y += lineHeight + betweenLines;
    }
    y += beforeBars - betweenLines;
    for (HWND bar : bars) {
        MoveWindow(bar, margin, y, width, barHeight, TRUE);
        y += barHeight + betweenBars;
    }
}

void ProgressWindow::PlaceBanner() {
    HWND control = GetDlgItem(Window(), kProgressBannerControl);
    const int screenWidth = platform::ScreenWidth();
    const SIZE box = BannerBox(screenWidth);
    if (screenWidth != m_bannerWidth) {
        BitmapOwner scaled = m_banner.ScaledTo(box);
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled.Get()));
        // The control only borrows the picture: the old one goes once the new one is in.
        m_bannerShown = std::move(scaled);
        m_bannerWidth = screenWidth;
    }
    // An image control sizes itself to its picture; without one it still keeps the box.
    MoveWindow(control, 0, 0, box.cx, box.cy, TRUE);
}

void ProgressWindow::MeasurePathChars() {
    const int xWidth = FontDc(Window()).Extent(L"x").cx;
    const int chars = PathCharsFor(platform::ScreenWidth(), xWidth);
    if (chars != m_model.MaxPathChars()) m_model.SetMaxPathChars(chars);
}

// ---- What the model shows

void ProgressWindow::ShowLine(ProgressLine line, const std::wstring& text) {
    HWND control = GetDlgItem(Window(), LineControl(line));
    SetWindowTextW(control, text.c_str());
    // The caller goes back to copying at once: show the new text before it does.
    UpdateWindow(control);
}

bool ProgressWindow::LineFits(ProgressLine line, const std::wstring& text) {
    HWND control = GetDlgItem(Window(), LineControl(line));
    RECT client;
    GetClientRect(control, &client);
    return FontDc(control).Extent(text).cx <= client.right;
}

void ProgressWindow::SetBarRange(ProgressBar bar, int upper) {
    SendDlgItemMessageW(Window(), BarControl(bar), PBM_SETRANGE32, 0, upper);
}

void ProgressWindow::SetBarPosition(ProgressBar bar, int position) {
    SendDlgItemMessageW(Window(), BarControl(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ProgressWindow::AfterBarMessage() {
    // A long copy must not let the device fall asleep under it.
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);
    common::PumpMessages();
}

} // namespace shell
