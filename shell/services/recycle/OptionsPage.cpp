// The recycle bin's options page (dialog 4111) and the recycle-bin folder's OptionsPages object.
#include "RecycleBin.h"
#include "DialogBase.h"
#include "DialogLayout.h"
#include "Language.h"
#include "ShellResources.h"
#include "pocketshell/PocketShell.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>
#include <wchar.h>

namespace shell {
namespace {

constexpr int kSliderSteps = 20; // position × 5 is the percentage
constexpr int kPercentStep = 5;
constexpr int kResetCommand = 707;

// Width and height of `text` in the control's font, wrapped at `width` (0: one line).
SIZE MeasureText(HWND control, const wchar_t* text, int width) {
    // GetDC gives the DC's default font, so the control's own font is selected in for the
    // measurement and the old font put back before the DC is released.
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT needed = {0, 0, width > 0 ? width : 0, 0};
    DrawTextW(dc, text, -1, &needed,
              DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // The height is never less than one line: measuring L"" therefore gives the height of a single
    // line of the font.
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    return SIZE{needed.right, std::max<LONG>(needed.bottom, line)};
}

// Longer texts are cut to 511 characters.
std::wstring TextOf(HWND control) {
    wchar_t text[512] = L"";
    GetWindowTextW(control, text, 512);
    return text;
}

int HeightOf(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    return rect.bottom - rect.top;
}

void Place(HWND control, int x, int y, int width, int height) {
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The page's controls; lives with its window.
class RecyclePage {
  public:
    // Makes the page object on WM_INITDIALOG and keeps it in DWLP_USER until WM_NCDESTROY, the
    // window's last message, deletes it. Messages that come before WM_INITDIALOG, or after a
    // failed allocation, find no object and get the dialog manager's default handling.
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            auto* page = new (std::nothrow) RecyclePage(window);
            SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
            if (page) page->Init();
            return TRUE;
        }
        auto* page = reinterpret_cast<RecyclePage*>(GetWindowLongPtrW(window, DWLP_USER));
        if (!page) return FALSE;
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, DWLP_USER, 0);
            delete page;
            return FALSE;
        }
        LRESULT result = 0;
        // A dialog procedure can only answer TRUE or FALSE, so a handled message's real result is
        // passed back through DWLP_MSGRESULT.
        if (!page->Handle(message, wParam, lParam, &result)) return FALSE;
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
        return TRUE;
    }

  private:
    explicit RecyclePage(HWND window) : m_window(window) {}

    HWND Item(int id) const { return GetDlgItem(m_window, id); }

    void Init() {
        // A page has the sheet's tab for its title.
        DestroyWindow(Item(common::kTitleLineControl));
        // Range 0 to 20 with a page size of 1, so each step, keyboard or page click, moves the
        // percentage by 5.
        SendMessageW(Item(IDC_RECYCLE_SLIDER), TBM_SETRANGE, TRUE, MAKELPARAM(0, kSliderSteps));
        SendMessageW(Item(IDC_RECYCLE_SLIDER), TBM_SETPAGESIZE, 0, 1);
        Show(LoadRecycleSettings());
        Layout();
    }

    void Show(const RecycleSettings& settings) {
        CheckDlgButton(m_window, IDC_RECYCLE_DISABLE, settings.disabled ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(Item(IDC_RECYCLE_SLIDER), TBM_SETPOS, TRUE,
                     static_cast<LPARAM>(std::min<uint32_t>(settings.percentage, 100) / kPercentStep));
        ShowPercentage();
        EnableLimit();
    }

    int Percentage() const {
        return static_cast<int>(SendMessageW(Item(IDC_RECYCLE_SLIDER), TBM_GETPOS, 0, 0)) * kPercentStep;
    }

    static std::wstring PercentText(int percentage) {
        wchar_t format[32] = L"", text[32] = L"";
        common::LoadStr(IDS_RECYCLE_PERCENT, format, 32);
        // The resource format is expected to take the one int; the text is cut at 31 characters.
        swprintf(text, 32, format, percentage);
        return text;
    }

    void ShowPercentage() {
        SetDlgItemTextW(m_window, IDC_RECYCLE_PERCENT, PercentText(Percentage()).c_str());
    }

    void EnableLimit() {
        // The limit controls are usable only while the disable box is unchecked.
        const BOOL on = IsDlgButtonChecked(m_window, IDC_RECYCLE_DISABLE) != BST_CHECKED;
        for (int id : {IDC_RECYCLE_LABEL, IDC_RECYCLE_SLIDER, IDC_RECYCLE_PERCENT})
            EnableWindow(Item(id), on);
    }

    void Apply() {
        RecycleSettings settings;
        settings.percentage = static_cast<uint32_t>(Percentage());
        // A bin that may hold nothing is a bin switched off.
        settings.disabled =
            IsDlgButtonChecked(m_window, IDC_RECYCLE_DISABLE) == BST_CHECKED || settings.percentage == 0;
        SaveRecycleSettings(settings);
    }

    void AskEmpty() {
        wchar_t title[128], question[256], yes[32], no[32];
        common::LoadStr(IDS_RECYCLE_BIN, title, 128);
        common::LoadStr(IDS_RECYCLE_EMPTY_QUESTION, question, 256);
        platform::MessageBoxLabels labels;
        labels.yes = common::LoadStr(IDS_BUTTON_YES, yes, 32);
        labels.no = common::LoadStr(IDS_BUTTON_NO, no, 32);
        // Only an explicit Yes empties the bins; any other answer leaves them as they are.
        if (platform::DeviceMessageBox(m_window, question, title, MB_YESNO | MB_ICONQUESTION, &labels) ==
            IDYES)
            EmptyRecycleBins();
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        switch (message) {
        case WM_SIZE:
            // Returns false so the dialog's default handling of WM_SIZE still runs after the
            // layout.
            Layout();
            return false;
        case WM_HSCROLL:
            // Scroll messages from anything but the slider are left to default handling.
            if (reinterpret_cast<HWND>(lParam) != Item(IDC_RECYCLE_SLIDER)) return false;
            ShowPercentage();
            return true;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDC_RECYCLE_DISABLE:
                if (HIWORD(wParam) == BN_CLICKED) EnableLimit();
                return true;
            case IDC_RECYCLE_EMPTY:
                if (HIWORD(wParam) == BN_CLICKED) AskEmpty();
                return true;
            case kResetCommand:
                // Shows the default settings (enabled, 10%, position 2) without saving them; they
                // are saved only when the sheet applies.
                Show(RecycleSettings());
                return true;
            }
            return false;
        case WM_NOTIFY:
            // Only PSN_APPLY is handled here; every other notification keeps its default result.
            if (reinterpret_cast<NMHDR*>(lParam)->code != PSN_APPLY) return false;
            Apply();
            *result = PSNRET_NOERROR;
            return true;
        case kOptionsPageGetTitle:
            // A null buffer gets no title, but the message is still answered 1.
            if (lParam)
                common::LoadStr(IDS_RECYCLE_BIN, reinterpret_cast<wchar_t*>(lParam), kOptionsPageTitleChars);
            *result = 1;
            return true;
        }
        return false;
    }

    // Top to bottom across the page's width, each text as high as it needs at that width: the same
    // flow fits portrait and landscape screens and either language.
    void Layout() {
        DialogLayout layout(m_window);
        const int margin = layout.Margin();
        const int width = layout.Width() - 2 * margin;
        // Nothing is placed when the page has no room left inside its margins.
        if (width <= 0) return;
        int y = margin;

        HWND box = Item(IDC_RECYCLE_DISABLE);
        // The box's own square and its gap take this much of the line.
        const int square = GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE) + margin;
        const int line = MeasureText(box, L"", 0).cy;
        const int boxHeight =
            std::max<int>(MeasureText(box, TextOf(box).c_str(), width - square).cy, line) + 4;
        Place(box, margin, y, width, boxHeight);
        y += boxHeight + margin;

        // The half margin that follows keeps the label closer to the slider below it than to the
        // box above.
        y = layout.Line(IDC_RECYCLE_LABEL, y) + margin / 2;

        HWND percent = Item(IDC_RECYCLE_PERCENT), slider = Item(IDC_RECYCLE_SLIDER);
        // Measured with the largest value, 100, so the slider's width does not change as its
        // position changes.
        const SIZE widest = MeasureText(percent, PercentText(kSliderSteps * kPercentStep).c_str(), 0);
        const int sliderHeight = HeightOf(slider);
        const int percentWidth = widest.cx + margin;
        Place(slider, margin, y, width - percentWidth - margin, sliderHeight);
        // Centres the percentage on the slider: a 30-pixel slider and 16-pixel text put the text 7
        // pixels down.
        Place(percent, margin + width - percentWidth, y + (sliderHeight - widest.cy) / 2, percentWidth,
              widest.cy);
        y += sliderHeight + margin;

        HWND empty = Item(IDC_RECYCLE_EMPTY);
        const int textWidth = MeasureText(empty, TextOf(empty).c_str(), 0).cx;
        // At least half the width, at most all of it, otherwise the text plus four margins: width
        // 200, text 60, margin 8 gives max(100, 92) = 100.
        const int buttonWidth = std::min(width, std::max(width / 2, textWidth + 4 * margin));
        Place(empty, margin, y, buttonWidth, HeightOf(empty));
    }

    HWND m_window;
};

class RecycleBinPages final : public OptionsPages {
  public:
    HRESULT GetPage(HWND, int index, PROPSHEETPAGEW* page) override {
        // Refuses a missing record, or one smaller than the fields written below, before anything
        // is touched.
        if (!page || page->dwSize < kOptionsPageSize) return -1;
        // Page 1, the network settings, comes with the network drives; nothing else is here.
        if (index != 0) return E_FAIL;
        // Registers the trackbar class that the slider in the template needs before the dialog is
        // created.
        const INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        // pszTitle points into m_title, so the title must outlive the sheet; g_pages is static for
        // that reason and is reloaded on each request.
        common::LoadStr(IDS_RECYCLE_BIN, m_title, kOptionsPageTitleChars);
        // Only the fields of the 40-byte record: the host's record may be no larger.
        page->dwFlags = PSP_USETITLE;
        page->hInstance = common::ResourceModule();
        page->pszTemplate = MAKEINTRESOURCEW(IDD_RECYCLE_OPTIONS);
        page->hIcon = nullptr;
        page->pszTitle = m_title;
        page->pfnDlgProc = RecyclePage::Proc;
        // The page's state lives with its window, so a page asked for again never frees what a page
        // still shown uses.
        page->lParam = 0;
        page->pfnCallback = nullptr;
        page->pcRefParent = nullptr;
        return 0;
    }
    // Frees nothing: the object is the static g_pages.
    HRESULT Release() override { return 0; }

  private:
    wchar_t m_title[kOptionsPageTitleChars] = L"";
};

RecycleBinPages g_pages;

} // namespace

// Every caller gets the same static object.
OptionsPages* RecycleBinOptionsPages() {
    return &g_pages;
}

} // namespace shell
