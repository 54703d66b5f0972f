// The progress window on the display: made through the export and driven as the engine drives it,
// its layout at device sizes in both orientations, the banner's pixels, Cancel, Close, and the
// window that could not be made. The gallery runs these on device-sized desktops for screenshots.
#include "Controls.h"
#include "Language.h"
#include "Metrics.h"
#include "ShellResources.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"
#include "services/ProgressBanner.h"
#include "services/ProgressTexts.h"
#include "services/ProgressWindow.h"
#include "vshell/Exports.h"

#include "DialogDriver.h"
#include "Screenshot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::ControlRect;
using testing_support::ControlText;

constexpr uint64_t kGiB = 1ull << 30;

// Drains every message already queued for this thread so that anything posted while a window is
// created, shown or resized is handled before a test reads the window. It returns as soon as
// PeekMessageW finds the queue empty, so it does not wait for messages posted later.
void Settle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The object the export returns, released at the end of the test.
class Progress {
public:
    // The export's answer is kept even when it is null; tests that expect creation to fail check
    // operator bool first. Settle runs after creation so the window's queued layout and show
    // messages are handled before the first assertion.
    Progress(HWND owner, uint32_t total, bool dual)
        : m_progress(CreateStdProgressInterface(owner, total, dual)) {
        Settle();
    }
    // Releases the one reference the export handed out, and only when the export returned an
    // object.
    ~Progress() {
        if (m_progress) m_progress->Release();
    }
    // Copying is deleted so that the single reference is never released twice.
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    StdProgressInterface* operator->() const { return m_progress; }
    explicit operator bool() const { return m_progress != nullptr; }
    HWND Window() const { return m_progress->GetWindow(); }
    // PBM_GETRANGE with a zero wParam answers the high limit of the bar's range, so BarUpper is
    // the bar's upper end and not its low end.
    LRESULT BarPos(int bar) const { return SendDlgItemMessageW(Window(), bar, PBM_GETPOS, 0, 0); }
    LRESULT BarUpper(int bar) const { return SendDlgItemMessageW(Window(), bar, PBM_GETRANGE, 0, 0); }

private:
    // Owned reference from CreateStdProgressInterface, or null when the export returned nothing.
    StdProgressInterface* m_progress;
};

// Screens run at 96 dots per inch per 240 pixels of their shorter side (a 480x640 screen at 192):
// the font a process has decides which device it can stand for.
int DpiScale() {
    // The DPI is read from the screen DC, which is released again before the result is worked out.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Integer division gives whole factors only: 96 or 144 gives 1, 192 gives 2, 288 gives 3.
    return dpi >= 192 ? dpi / 96 : 1;
}

// Example: at 192 dpi the scale is 2, so 240x320 gives 240/240 = 1 < 2 and is rejected, while
// 480x640 gives 2 and is accepted. At 96 dpi every size of at least 240 on its shorter side
// passes.
bool IsDeviceAtThisDpi(int width, int height) { return std::min(width, height) / 240 >= DpiScale(); }

// A device-sized screen for the test's duration (the display itself may be larger).
class DeviceScreen {
public:
    // Each change goes through Set, which is followed by ResetMetricsCache so that metrics worked
    // out for the previous size are not reused. The destructor passes 0,0 to the override when the
    // test ends.
    DeviceScreen(int width, int height) { Set(width, height); }
    ~DeviceScreen() { Set(0, 0); }
    DeviceScreen(const DeviceScreen&) = delete;
    DeviceScreen& operator=(const DeviceScreen&) = delete;
    static void Set(int width, int height) {
        platform::SetScreenOverride(width, height);
        common::ResetMetricsCache();
    }
};

int Width(const RECT& rect) { return rect.right - rect.left; }

// Returns an all-zero rectangle when GetWindowRect fails, because the RECT starts zeroed.
RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A DC from GetDC carries the default font, so the control's own font from WM_GETFONT is selected
// before measuring. The previous object is put back before the DC is released.
int TextWidth(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// This is the format the speed line's time-left part is built from; callers split it at its %s to
// find the texts around the time.
std::wstring RemainingFormat() {
    wchar_t format[64];
    return common::LoadStr(IDS_PROGRESS_REMAINING, format, 64);
}

// What an engine in the user's language would put on the window.
struct CallerTexts {
    const wchar_t* caption;
    const wchar_t* from;
    const wchar_t* to;
};
CallerTexts TextsForLanguage() {
    // Language 0x0409 gets the English texts; any other language gets the Chinese ones.
    if (common::LanguageId() == 0x0409) return {L"Copying 12 files", L"From", L"To"};
    return {L"正在复制 12 个文件", L"从", L"到"};
}

// The path is long enough that the source line has to shorten it at these screen sizes, which the
// "..." checks below rely on.
const wchar_t kLongSource[] = L"\\Storage Card\\My Pictures\\Holiday 2009\\Mountains\\DSC_0042 panorama.jpg";
const wchar_t kTarget[] = L"\\My Documents\\Photos";

// ---- Layout

struct Screen {
    int width, height;
};

// Each parameter is one screen size in pixels, used both for the device override and for the
// expected frame.
class ProgressLayout : public testing::TestWithParam<Screen> {};

TEST_P(ProgressLayout, CoversTheScreenWithEveryControlInsideAndNoneOverlapping) {
    const Screen screen = GetParam();
    // Sizes that no device has at the current font scale are skipped rather than failed.
    if (!IsDeviceAtThisDpi(screen.width, screen.height)) GTEST_SKIP() << "no such device at this font size";
    DeviceScreen device(screen.width, screen.height);
    // A hidden 10x10 popup serves as owner. WS_VISIBLE is not given, so the progress window cannot
    // take activation from a shown owner.
    HWND owner =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const bool dual : {false, true}) {
        // Both the single-bar and the dual-bar windows are checked with the same owner;
        // SCOPED_TRACE labels any failure with the mode.
        SCOPED_TRACE(dual ? "dual" : "single");
        Progress progress(owner, 1000, dual);
        HWND window = progress.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_NE(GetActiveWindow(), window) << "showing it must not take the activation";
        EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
        // The long path is set before measuring so that the final check has a line that must be
        // shortened.
        progress->SetText(PRM_SETSOURCE, kLongSource);

        const RECT frame = ScreenRect(window);
        EXPECT_EQ(frame.left, 0);
        // The frame is expected to start below the task bar, whose height is scaled by the screen
        // scale. Its right and bottom edges are expected to reach the screen's edges exactly.
        EXPECT_EQ(frame.top, platform::kTaskBarHeight * platform::ScreenScale()) << "below the title bar";
        EXPECT_EQ(frame.right, screen.width);
        EXPECT_EQ(frame.bottom, screen.height) << "no soft keys: down to the bottom";

        EXPECT_EQ(testing_support::IsControlShown(window, IDC_PROGRESS_FILE), dual);
        // Each pair i<j is checked once. Controls that only share an edge do not intersect,
        // because RECT right and bottom edges are exclusive.
        std::vector<int> shown = {shell::kProgressBannerControl, IDC_PROGRESS_CAPTION, IDC_PROGRESS_SPEED,
                                  IDC_PROGRESS_SOURCE, IDC_PROGRESS_TARGET, IDC_PROGRESS_MAIN, IDCANCEL};
        if (dual) shown.push_back(IDC_PROGRESS_FILE);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(testing_support::IsControlShown(window, shown[i])) << shown[i];
            EXPECT_TRUE(testing_support::ControlFitsDialog(window, shown[i])) << shown[i];
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const RECT a = ControlRect(window, shown[i]), b = ControlRect(window, shown[j]);
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &a, &b)) << shown[i] << " overlaps " << shown[j];
            }
        }

        RECT client;
        GetClientRect(window, &client);
        // The banner sits at the client origin with exactly the size BannerBox gives for this
        // screen width.
        const SIZE box = shell::BannerBox(screen.width);
        const RECT banner = ControlRect(window, shell::kProgressBannerControl);
        EXPECT_EQ(banner.left, 0);
        EXPECT_EQ(banner.top, 0);
        EXPECT_EQ(banner.right, box.cx);
        EXPECT_EQ(banner.bottom, box.cy);
        for (int line : {IDC_PROGRESS_SOURCE, IDC_PROGRESS_TARGET}) {
            const RECT rect = ControlRect(window, line);
            // Equal left and right margins mean the line is stretched across the window. The
            // margin must stay under a twentieth of the width, for example under 12 pixels on a
            // 240-wide client.
            EXPECT_EQ(rect.left, client.right - rect.right) << "stretched across the width";
            EXPECT_LT(rect.left, client.right / 20);
        }
        const RECT cancel = ControlRect(window, IDCANCEL);
        // The sum of left and right equals the client width when the button is centred. Example:
        // 80..160 on a 240-wide client gives 240. One pixel of slack covers an odd leftover.
        EXPECT_LE(std::abs((cancel.left + cancel.right) - client.right), 1) << "centred";
        // The button must end in the bottom tenth: with a client bottom of 300 it must end below
        // 270.
        EXPECT_GT(cancel.bottom, client.bottom - client.bottom / 10) << "at the bottom";
        HWND sourceLine = GetDlgItem(window, IDC_PROGRESS_SOURCE);
        // The text is measured in the control's font, so a path that was not shortened to fit
        // would exceed the control's width.
        EXPECT_LE(TextWidth(sourceLine, ControlText(window, IDC_PROGRESS_SOURCE)),
                  Width(ControlRect(window, IDC_PROGRESS_SOURCE)))
            << "the path line is shortened to what the line holds";
    }
    // Each Progress has already been released at the end of its loop pass, so the owner outlives
    // every window it owned.
    DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(ProgressScreens, ProgressLayout,
                         testing::Values(Screen{240, 320}, Screen{320, 240}, Screen{480, 640},
                                         Screen{640, 480}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             // Test names read like 240x320, built from the width and height.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(ProgressWindow, IsLaidOutAgainWhenTheScreenTurns) {
    const int scale = DpiScale();
    // The portrait size is taken at the current scale, so the device always exists at this DPI.
    DeviceScreen device(240 * scale, 320 * scale);
    Progress progress(nullptr, 100, true);
    HWND window = progress.Window();
    ASSERT_NE(window, nullptr);
    progress->SetText(PRM_SETSOURCE, kLongSource);
    const std::wstring portrait = ControlText(window, IDC_PROGRESS_SOURCE);

    // The override is changed directly instead of through a second DeviceScreen, so the one
    // destructor still ends the override. WM_DISPLAYCHANGE then carries 32 bits per pixel and the
    // new width and height packed low and high.
    DeviceScreen::Set(320 * scale, 240 * scale);
    SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(320 * scale, 240 * scale));
    Settle();
    const RECT frame = ScreenRect(window);
    EXPECT_EQ(frame.right - frame.left, 320 * scale);
    EXPECT_EQ(frame.bottom, 240 * scale);
    // BannerBox gives the full width for 320 and 640 (see the table below), so the banner must
    // reach the new right edge.
    EXPECT_EQ(ControlRect(window, shell::kProgressBannerControl).right, 320 * scale);
    for (int control : {IDC_PROGRESS_SOURCE, IDC_PROGRESS_MAIN, IDC_PROGRESS_FILE, IDCANCEL})
        EXPECT_TRUE(testing_support::ControlFitsDialog(window, control)) << control;
    // The same path on a wider line must keep more characters than it did in portrait.
    EXPECT_GT(ControlText(window, IDC_PROGRESS_SOURCE).size(), portrait.size())
        << "a wider line shows more of the path";
}

// ---- Driving it as the engine does

TEST(ProgressWindow, ShowsWhatTheEngineSends) {
    // Scaled so the 240x320 device exists at the current DPI.
    DeviceScreen device(240 * DpiScale(), 320 * DpiScale());
    Progress progress(nullptr, 1000, false);
    HWND window = progress.Window();
    ASSERT_NE(window, nullptr);
    for (int line : {IDC_PROGRESS_CAPTION, IDC_PROGRESS_SPEED, IDC_PROGRESS_SOURCE, IDC_PROGRESS_TARGET})
        EXPECT_EQ(ControlText(window, line), L"") << "lines start empty";
    EXPECT_EQ(progress.BarUpper(IDC_PROGRESS_MAIN), 1000);

    progress->SetText(PRM_SETTITLE, L"正在复制");
    progress->SetText(PRM_SETSOURCELABEL, L"从");
    progress->SetText(PRM_SETTARGETLABEL, L"到");
    // Timing samples every millisecond, so the 20 ms sleep below is enough for a speed to be
    // computed.
    progress->Send(PRM_STARTTIMING, 1, 0); // sample every millisecond
    progress->SetText(PRM_SETSOURCE, kLongSource);
    progress->SetText(PRM_SETTARGET, kTarget);
    EXPECT_EQ(ControlText(window, IDC_PROGRESS_CAPTION), L"正在复制");
    // The target line is the label, a colon and a space, then the target path.
    EXPECT_EQ(ControlText(window, IDC_PROGRESS_TARGET), std::wstring(L"到: ") + kTarget);

    const std::wstring source = ControlText(window, IDC_PROGRESS_SOURCE);
    const std::wstring path = kLongSource;
    ASSERT_GT(source.size(), 7u);
    // The six characters are the one-character label, ": " and "..."; asserting more than seven
    // first makes sure some of the path is left after them.
    EXPECT_EQ(source.substr(0, 6), L"从: ...") << "the label stays whole, the path loses its head";
    const std::wstring tail = source.substr(6);
    // What follows the dots must be the end of the original path, so the head is cut and the tail
    // is kept.
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);

    // A wParam of -1 replaces the caption with the given text; -2 brings back the caption set
    // before it, here the copying title.
    progress->Send(PRM_SETTITLE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"正在校验"));
    EXPECT_EQ(ControlText(window, IDC_PROGRESS_CAPTION), L"正在校验");
    progress->Send(PRM_SETTITLE, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(ControlText(window, IDC_PROGRESS_CAPTION), L"正在复制");

    // lParam 1 makes these advances by the given amount; an answer of 0 means not cancelled. Two
    // advances of 250 give 500.
    EXPECT_EQ(progress->Send(PRM_SETPOS, 250, 1), 0);
    EXPECT_EQ(progress->Send(PRM_SETPOS, 250, 1), 0);
    EXPECT_EQ(progress.BarPos(IDC_PROGRESS_MAIN), 500);
    EXPECT_EQ(progress->Send(PRM_SETPOS, 1000, 1), 0);
    EXPECT_EQ(progress.BarPos(IDC_PROGRESS_MAIN), 500) << "an advance by the whole range is ignored";

    Sleep(20);
    // 3 << 20 is 3 MiB, added after the wait so the speed line has elapsed time to divide by.
    progress->Send(PRM_ADDBYTES, 3 << 20, 0);
    const std::wstring speed = ControlText(window, IDC_PROGRESS_SPEED);
    const std::wstring format = RemainingFormat();
    // The format's texts before and after %s must both appear in the speed line, so the time-left
    // part comes from the loaded format whatever the language.
    const size_t placeholder = format.find(L"%s");
    ASSERT_NE(placeholder, std::wstring::npos);
    EXPECT_EQ(speed.front(), L'(');
    EXPECT_EQ(speed.back(), L')');
    EXPECT_NE(speed.find(L" kB/s - "), std::wstring::npos) << speed;
    EXPECT_NE(speed.find(format.substr(0, placeholder)), std::wstring::npos) << speed;
    EXPECT_NE(speed.find(format.substr(placeholder + 2)), std::wstring::npos) << speed;

    // A 5 GiB file: the bar takes 32-bit values, the window counts in 64 bits.
    progress->Send(PRM_SETRANGE, 0, static_cast<LPARAM>(5 * kGiB));
    // Nine advances of half a GiB make 4.5 of 5 GiB, that is 90 percent. Each advance is smaller
    // than the range, so none is ignored the way the whole-range advance was. The bar holds values
    // scaled into its 32-bit range, so the check works from the bar's own position and upper end.
    for (int chunk = 0; chunk < 9; ++chunk) progress->Send(PRM_SETPOS, kGiB / 2, 1);
    EXPECT_EQ(common::ProgressPercent(static_cast<int>(progress.BarPos(IDC_PROGRESS_MAIN)), 0,
                                      static_cast<int>(progress.BarUpper(IDC_PROGRESS_MAIN))),
              90);
}

TEST(ProgressWindow, CancelSetsTheFlagThatEveryAnswerCarries) {
    for (const bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual" : "single");
        Progress progress(nullptr, 100, dual);
        HWND window = progress.Window();
        ASSERT_NE(window, nullptr);
        // Before Cancel, each bar is set to 10 and Pump answers 0.
        progress->Send(PRM_SETPOS, 10, 0);
        if (dual) progress->Send(PRM_SETFILEPOS, 10, 0);
        EXPECT_EQ(progress->Pump(), 0u);

        // After the press, every kind of answer carries 1: Pump, the cancel query and each
        // advance. The advances no longer move the bars, which stay at 10.
        testing_support::PressButton(window, IDCANCEL);
        EXPECT_EQ(progress->Pump(), 1u);
        EXPECT_EQ(progress->Send(PRM_QUERYCANCEL, 0, 0), 1);
        EXPECT_EQ(progress->Send(PRM_SETPOS, 20, 1), 1);
        // The file-bar message answers 1 even in single mode, where no file bar is shown.
        EXPECT_EQ(progress->Send(PRM_SETFILEPOS, 20, 1), 1) << "with or without the file bar";
        EXPECT_EQ(progress.BarPos(IDC_PROGRESS_MAIN), 10) << "the bars stop";
        if (dual) {
            EXPECT_EQ(progress.BarPos(IDC_PROGRESS_FILE), 10);
        }
        EXPECT_TRUE(IsWindow(window)) << "the caller closes the window, not the button";

        // Enter arrives as IDOK and must not close the window either.
        SendMessageW(window, WM_COMMAND, IDOK, 0); // Enter
        EXPECT_TRUE(IsWindow(window));
    }
}

TEST(ProgressWindow, CloseDestroysTheWindowOnce) {
    Progress progress(nullptr, 100, false);
    HWND window = progress.Window();
    ASSERT_NE(window, nullptr);
    // The first Close answers 1 and destroys the window; GetWindow then answers null.
    EXPECT_EQ(progress->Close(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(progress->GetWindow(), nullptr);
    // A second Close, the cancel query and Pump all answer 0 once the window is gone.
    EXPECT_EQ(progress->Close(), 0u);
    EXPECT_EQ(progress->Send(PRM_QUERYCANCEL, 0, 0), 0);
    EXPECT_EQ(progress->Pump(), 0u);
}

TEST(ProgressWindow, WithoutAWindowEveryMessageAnswersZero) {
    // A window that no longer exists cannot own the dialog, so it is never made.
    HWND gone =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    // The export still returns an object although no window could be made, so only the window is
    // null.
    Progress progress(gone, 100, true);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->GetWindow(), nullptr);
    // Every message answers 0 without a window, including the cancel query, so a caller never sees
    // a cancel.
    for (UINT message : {PRM_QUERYCANCEL, PRM_SETPOS, PRM_SETFILEPOS, PRM_SETRANGE, PRM_ADDBYTES})
        EXPECT_EQ(progress->Send(message, 1, 0), 0) << message;
    EXPECT_EQ(progress->SetText(PRM_SETSOURCE, L"\\a"), 0);
    EXPECT_EQ(progress->Pump(), 0u);
    EXPECT_EQ(progress->Close(), 0u);
}

// ---- The banner

bool Near(uint32_t pixel, COLORREF colour, int tolerance) {
    // The captured pixel is laid out as 0x00RRGGBB, with red in bits 16-23, while COLORREF keeps
    // red in the low byte. Each channel is therefore taken apart and compared separately; a
    // tolerance of 0 means an exact match.
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - GetRValue(colour)) <= tolerance && std::abs(g - GetGValue(colour)) <= tolerance &&
           std::abs(b - GetBValue(colour)) <= tolerance;
}

TEST(ProgressBanner, BoxFillsTheScreenWidthByWholeFactors) {
    struct Case {
        int screenWidth;
        SIZE expected;
    } cases[] = {
        {240, {240, 45}}, {320, {320, 45}}, {480, {480, 90}}, {640, {640, 90}},
        {400, {240, 45}}, {800, {720, 135}}, {960, {960, 135}}, {200, {240, 45}},
    };
    // Heights come in multiples of 45. Widths 240, 320, 480, 640 and 960 are filled exactly; 400
    // and 800 get 240 and 720. A screen narrower than 240, such as 200, still gets 240x45.
    for (const auto& c : cases) {
        const SIZE box = shell::BannerBox(c.screenWidth);
        EXPECT_EQ(box.cx, c.expected.cx) << c.screenWidth;
        EXPECT_EQ(box.cy, c.expected.cy) << c.screenWidth;
    }
}

TEST(ProgressBanner, IsDrawnScaledAtTheTopLeft) {
    for (const Screen screen : {Screen{240, 320}, Screen{480, 640}}) {
        // On a device-sized desktop (the gallery) a larger screen cannot be looked at.
        if (screen.width > GetSystemMetrics(SM_CXSCREEN) || screen.height > GetSystemMetrics(SM_CYSCREEN))
            continue;
        if (!IsDeviceAtThisDpi(screen.width, screen.height)) continue;
        DeviceScreen device(screen.width, screen.height);
        Progress progress(nullptr, 100, false);
        ASSERT_NE(progress.Window(), nullptr);
        const RECT frame = ScreenRect(progress.Window());
        const SIZE box = shell::BannerBox(screen.width);
        const testing_support::Shot shot = testing_support::CaptureScreen();
        // The shot must reach at least one row below the box, because the last check reads there.
        ASSERT_GE(shot.height, frame.top + box.cy + 2);
        // The picture: a dark blue sky over an orange edge, then the dialog's own colour below it.
        const uint32_t sky = shot.At(frame.left + 2, frame.top + 2);
        // In 0x00RRGGBB the low byte is blue, so the sky must be bluer than it is red by more than
        // 60.
        EXPECT_GT(static_cast<int>(sky & 0xFF), static_cast<int>((sky >> 16) & 0xFF) + 60) << std::hex << sky;
        // The middle of the box's last row must be near orange, within 40 on each channel.
        EXPECT_TRUE(Near(shot.At(frame.left + box.cx / 2, frame.top + box.cy - 1), RGB(240, 170, 40), 40))
            << std::hex << shot.At(frame.left + box.cx / 2, frame.top + box.cy - 1);
        // One row under the box, near its right edge, the pixel must be exactly the dialog face
        // colour. A taller or wider banner would fail this.
        const uint32_t below = shot.At(frame.left + box.cx - 2, frame.top + box.cy + 1);
        EXPECT_TRUE(Near(below, GetSysColor(COLOR_BTNFACE), 0)) << "the box ends where it should";
    }
}

class ProgressBannerFile : public testing::Test {
protected:
    testing_support::TempDevice m_folder;
    // Path of the banner file in the temporary folder's root, built from the shell's own file
    // name.
    std::wstring File() const { return m_folder.Root() + L"\\" + shell::kBannerFileName; }
};

COLORREF CentrePixel(const shell::BannerPicture& picture) {
    // The picture is scaled to 8x8 and read at (4,4). The bitmap is selected into a memory DC for
    // GetPixel, and the old object is put back before the DC is deleted.
    shell::BitmapOwner scaled = picture.ScaledTo(SIZE{8, 8});
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, scaled.Get());
    const COLORREF colour = GetPixel(dc, 4, 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

TEST_F(ProgressBannerFile, AFileBesideTheLibraryWinsOverTheBuiltInPicture) {
    // 0xFFFF0000 is full alpha and full red. A 16-pixel width is then enough to tell the file's
    // picture from the 480-wide built-in one.
    const std::vector<uint32_t> red(16 * 3, 0xFFFF0000); // opaque
    ASSERT_TRUE(testing_support::WritePng(File(), 16, 3, red));
    const shell::BannerPicture picture = shell::BannerPicture::Load(m_folder.Root());
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Size().cx, 16);
    EXPECT_EQ(CentrePixel(picture), RGB(255, 0, 0));
}

TEST_F(ProgressBannerFile, AMissingOrBrokenFileFallsBackToTheBuiltInPicture) {
    // The first pass writes nothing, so the file is missing; the second writes text bytes in place
    // of a picture. Both must load the built-in 480x90 picture.
    for (const bool broken : {false, true}) {
        if (broken) m_folder.WriteFile(L"\\Progress.png", "not a picture");
        const shell::BannerPicture picture = shell::BannerPicture::Load(m_folder.Root());
        ASSERT_FALSE(picture.Empty()) << broken;
        EXPECT_EQ(picture.Size().cx, 480);
        EXPECT_EQ(picture.Size().cy, 90);
    }
}

// ---- Screenshots with the content of a real copy

// The window as a long copy shows it, on a clock the test sets so that the picture always shows the
// same speed and time left.
class ManualClock final : public shell::TickSource {
public:
    // The window reads this value as the time, so the test sets the speed and time left shown in
    // the picture.
    uint64_t now = 0;
    uint64_t Now() override { return now; }
};

void ShowRealisticCopy(bool dual, const wchar_t* shot) {
    ManualClock clock;
    // Built directly with the manual clock and 12 items, not through the export. Open must succeed
    // before the window exists.
    shell::ProgressWindow progress(nullptr, 12, dual, clock);
    ASSERT_TRUE(progress.Open());
    HWND window = progress.Window();
    // Both helpers send straight to the window the way the engine does; text messages carry wParam
    // 0 and the string as lParam.
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageW(window, message, wParam, lParam);
    };
    auto text = [&](UINT message, const wchar_t* value) {
        send(message, 0, reinterpret_cast<LPARAM>(value));
    };
    const CallerTexts texts = TextsForLanguage();
    text(PRM_SETTITLE, texts.caption);
    text(PRM_SETSOURCELABEL, texts.from);
    text(PRM_SETTARGETLABEL, texts.to);
    send(PRM_STARTTIMING, 0, 0);
    text(PRM_SETSOURCE, kLongSource);
    text(PRM_SETTARGET, kTarget);
    if (dual) {
        // Two bars: item 4 of 12, the file bar at 35 of 100, and 48 MiB added at tick 40000.
        send(PRM_SETPOS, 4, 0);
        send(PRM_SETFILERANGE, 0, 100);
        send(PRM_SETFILEPOS, 35, 0);
        clock.now = 40'000;
        send(PRM_ADDBYTES, 48 << 20, 0);
    } else {
        // One large file: its range restarts the estimate, which runs from the first speed sample.
        send(PRM_SETRANGE, 0, static_cast<LPARAM>(20 << 20));
        clock.now = 4'000;
        send(PRM_ADDBYTES, 1 << 20, 0);
        send(PRM_SETPOS, 7 << 20, 0);
        clock.now = 40'000;
        send(PRM_ADDBYTES, 2 << 20, 0);
    }

    EXPECT_EQ(ControlText(window, IDC_PROGRESS_CAPTION), texts.caption);
    const std::wstring speed = ControlText(window, IDC_PROGRESS_SPEED);
    EXPECT_NE(speed.find(L"kB/s - "), std::wstring::npos) << speed;
    EXPECT_GT(SendDlgItemMessageW(window, IDC_PROGRESS_MAIN, PBM_GETPOS, 0, 0), 0);
    if (dual) {
        EXPECT_EQ(SendDlgItemMessageW(window, IDC_PROGRESS_FILE, PBM_GETPOS, 0, 0), 35);
    }
    // The window is destroyed right after the shot, while the ProgressWindow object is still in
    // scope.
    testing_support::GalleryShot(shot);
    DestroyWindow(window);
}

TEST(ProgressGallery, SingleBar) { ShowRealisticCopy(false, L"progress"); }
TEST(ProgressGallery, TwoBars) { ShowRealisticCopy(true, L"progress-dual"); }

} // namespace
