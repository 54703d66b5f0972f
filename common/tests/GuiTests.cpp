// Dialogs and controls on a real display: layout in portrait and landscape, the soft-key bar, the
// input panel, the skinned controls' pixels and clicks, the edit menu and tap-and-hold.
#include "CommonTestResources.h"
#include "Controls.h"
#include "DialogBase.h"
#include "EditMenu.h"
#include "Language.h"
#include "Metrics.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs once around the whole test program. The module loads with kNoLanguageModule, and only the
// progress and web-link classes are registered. TearDown undoes both, in reverse order.
class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        common::LoadLanguageModule(GetModuleHandleW(nullptr), nullptr, common::kNoLanguageModule);
        common::RegisterControlClasses(common::kRegisterProgress | common::kRegisterWebLink);
    }
    void TearDown() override {
        common::UnregisterControlClasses();
        common::UnloadLanguageModule();
    }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Returns window bounds in screen coordinates, so they compare directly with the forced screen
// size.
RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A dialog that lays itself out as the suite's dialogs do and runs a check once it is up.
class TestDialog : public common::DialogBase {
public:
    explicit TestDialog(std::function<void(TestDialog&)> check)
        : DialogBase(IDD_TEST_DIALOG, nullptr, GetModuleHandleW(nullptr)), m_check(std::move(check)) {}

    // Counts calls to Layout; the layout test requires at least one.
    int layouts = 0;

protected:
    BOOL OnInit() override {
        SetFullScreen(false, false);
        SetMenuBar(IDM_TEST_BAR);
        SetTitleLine(common::kTitleLineControl);
        Layout();
        // The check is posted, so it runs from the modal loop after OnInit returns and Layout has
        // placed the controls.
        PostMessageW(Window(), WM_APP + 1, 0, 0);
        return TRUE;
    }
    void Layout() override {
        ++layouts;
        DialogBase::Layout();
        // The edit and the progress bar stretch to 4 pixels from the right. The two buttons move
        // as a group to 4 pixels from the right and bottom. The list's top goes 60 pixels below
        // the dialog top, and its bottom 40 pixels above the dialog bottom.
        StretchControls(common::kRightAtDialogRight, 4, 0, {IDC_TEST_EDIT, IDC_TEST_PROGRESS, 0});
        MoveControls(common::kBottomAtDialogBottom | common::kRightAtDialogRight, 4, 4,
                     {IDC_TEST_BUTTON_A, IDC_TEST_BUTTON_B, 0});
        MoveControls(common::kTopAtDialogTop, 0, 60, {IDC_TEST_LIST, 0});
        StretchControls(common::kBottomAtDialogBottom, 0, 40, {IDC_TEST_LIST, 0});
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT*) override {
        if (message != WM_APP + 1) return false;
        m_check(*this);
        // End(1) makes DoModal return 1, which the layout test checks.
        End(1);
        return true;
    }

private:
    std::function<void(TestDialog&)> m_check;
};

struct Orientation {
    int width, height;
};

// Each case forces the screen size and clears the cached metrics. TearDown removes the override
// and clears the cache again, so later tests read the real screen.
class DialogLayout : public testing::TestWithParam<Orientation> {
protected:
    void SetUp() override {
        platform::SetScreenOverride(GetParam().width, GetParam().height);
        common::ResetMetricsCache();
    }
    void TearDown() override {
        platform::SetScreenOverride(0, 0);
        common::ResetMetricsCache();
    }
};

TEST_P(DialogLayout, PlacesEveryControlInsideTheScreenAboveTheSoftKeys) {
    // With a scale of 1 on 240x320, the dialog spans rows 26 to 294. Button B then ends at row 290
    // and the list at row 254.
    const int width = GetParam().width, height = GetParam().height, scale = platform::ScreenScale();
    const int bar = 26 * scale, border = GetSystemMetrics(SM_CXBORDER);
    bool checked = false;
    TestDialog dialog([&](TestDialog& d) {
        checked = true;
        HWND window = d.Window();
        const RECT frame = ScreenRect(window);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.top, 26 * scale) << "below the title bar";
        EXPECT_EQ(frame.right, width);
        EXPECT_EQ(frame.bottom, height - bar) << "above the soft-key bar";

        const RECT keys = ScreenRect(d.MenuBar());
        EXPECT_EQ(keys.top, height - bar);
        EXPECT_EQ(keys.bottom, height);
        EXPECT_EQ(keys.right, width);
        EXPECT_EQ(common::GetMenuBarHeight(), bar);

        EXPECT_EQ(ScreenRect(GetDlgItem(window, IDC_TEST_EDIT)).right, width - 4);
        EXPECT_EQ(ScreenRect(GetDlgItem(window, IDC_TEST_PROGRESS)).right, width - 4);
        const RECT a = ScreenRect(GetDlgItem(window, IDC_TEST_BUTTON_A));
        const RECT b = ScreenRect(GetDlgItem(window, IDC_TEST_BUTTON_B));
        EXPECT_EQ(b.right, width - 4);
        EXPECT_EQ(b.bottom, height - bar - 4);
        EXPECT_EQ(b.top - a.top, b.bottom - a.bottom) << "the group keeps its shape";
        const RECT list = ScreenRect(GetDlgItem(window, IDC_TEST_LIST));
        EXPECT_EQ(list.top, frame.top + 60);
        EXPECT_EQ(list.bottom, height - bar - 40);

        // The title sits 8 border widths from the left edge and 5 below the frame top.
        const RECT title = ScreenRect(GetDlgItem(window, common::kTitleLineControl));
        EXPECT_EQ(title.left, 8 * border);
        EXPECT_EQ(title.top, frame.top + 5 * border);
        const RECT line = ScreenRect(GetDlgItem(window, common::kFirstSeparatorControl));
        EXPECT_EQ(line.left, 0);
        EXPECT_EQ(line.right, width) << "separators span the screen";
        EXPECT_EQ(line.bottom - line.top, border);
        // MoveControls reports whether it moved anything, so false shows that the first pass
        // already placed the group.
        EXPECT_EQ(d.MoveControls(common::kBottomAtDialogBottom | common::kRightAtDialogRight, 4, 4,
                                 {IDC_TEST_BUTTON_A, IDC_TEST_BUTTON_B, 0}),
                  false)
            << "a second pass has nothing to change";
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(checked);
    EXPECT_GE(dialog.layouts, 1);
}

// Names each case by its size, for example "240x320".
INSTANTIATE_TEST_SUITE_P(Screens, DialogLayout,
                         testing::Values(Orientation{240, 320}, Orientation{320, 240}, Orientation{480, 640}),
                         [](const testing::TestParamInfo<Orientation>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Dialog, ShowsTheInputPanelWhileAnEditHasTheFocus) {
    // The panel is forced down first, so the first reading shows that the edit raised it.
    platform::ShowInputPanel(false);
    std::vector<bool> seen;
    TestDialog dialog([&](TestDialog& d) {
        // Dispatches every queued message, so the focus notices are handled before the panel state
        // is read.
        auto settle = [] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        };
        SetFocus(GetDlgItem(d.Window(), IDC_TEST_EDIT));
        settle();
        seen.push_back(platform::IsInputPanelUp());
        SetFocus(GetDlgItem(d.Window(), IDC_TEST_BUTTON_A));
        settle();
        seen.push_back(platform::IsInputPanelUp());
        // A list box's selection-cancel notice has the number of a combo box's focus notice.
        HWND list = GetDlgItem(d.Window(), IDC_TEST_LIST);
        // The panel must stay down after this notice from the list.
        SendMessageW(d.Window(), WM_COMMAND, MAKEWPARAM(IDC_TEST_LIST, LBN_SELCANCEL), reinterpret_cast<LPARAM>(list));
        settle();
        seen.push_back(platform::IsInputPanelUp());
    });
    dialog.DoModal();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

TEST(Dialog, CommandsEndItWithTheirCodes) {
    // Each command is posted from OnInit, and each pair gives the code DoModal must return.
    // Command 702 gives 1, as IDOK does.
    for (const auto& [command, code] : std::vector<std::pair<int, INT_PTR>>{{IDOK, 1}, {IDCANCEL, 2}, {8, 8}, {702, 1}}) {
        class Ender : public common::DialogBase {
        public:
            explicit Ender(int command) : DialogBase(IDD_TEST_DIALOG, nullptr, GetModuleHandleW(nullptr)), m_command(command) {}

        protected:
            BOOL OnInit() override {
                PostMessageW(Window(), WM_COMMAND, m_command, 0);
                return TRUE;
            }

        private:
            int m_command;
        } dialog(command);
        EXPECT_EQ(dialog.DoModal(), code) << command;
    }
}

// ---- Soft keys

TEST(SoftKeyBar, ACommandKeySendsItsCommandToTheOwner) {
    // At 240x320 the bar's top is expected at 294, 26 pixels above the bottom.
    platform::SetScreenOverride(240, 320);
    HWND owner = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND bar = platform::CreateSoftKeyBar(owner, GetModuleHandleW(nullptr), IDM_TEST_BAR);
    ASSERT_NE(bar, nullptr);
    const RECT rect = ScreenRect(bar);
    EXPECT_EQ(rect.top, 294);
    EXPECT_EQ(rect.right, 240);
    HMENU menu = platform::SoftKeyMenu(bar);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_NE(GetSubMenu(menu, 1), nullptr) << "the right key opens a menu";
    // Pressing the left key posts WM_COMMAND with IDOK to the owner, which is read back from the
    // queue.
    platform::PressSoftKey(bar, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(message.wParam), IDOK);
    // A menu id the module lacks gives no bar.
    EXPECT_EQ(platform::CreateSoftKeyBar(owner, GetModuleHandleW(nullptr), 999), nullptr) << "no such menu";
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(bar)) << "the bar goes with its owner";
    platform::SetScreenOverride(0, 0);
}

// ---- The skinned controls

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    uint32_t* pixels;
    int width, height;
    // A top-down 32-bit section (negative height), so row y starts at pixels[y * width].
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        SelectObject(dc, bitmap);
    }
    // The DC goes first, because the bitmap is still selected into it.
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Masks off the top byte. The rest reads 0xRRGGBB, so kNavy is RGB(0, 0, 128).
    uint32_t At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

constexpr uint32_t kNavy = 0x000080, kGrey = 0xC0C0C0, kBlack = 0;

struct BarCase {
    int minimum, maximum, position;
    int filled; // navy columns inside the frames
};

class ProgressPixels : public testing::TestWithParam<BarCase> {};

TEST_P(ProgressPixels, FillFromTheLeftInsideTwoFrames) {
    const BarCase c = GetParam();
    HWND parent = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowW(common::kProgressClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 104, 30, parent, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessageW(bar, PBM_SETRANGE32, c.minimum, c.maximum);
    SendMessageW(bar, PBM_SETPOS, c.position, 0);
    // The canvas matches the 104-pixel bar, so columns 2..101 are the 100 fill columns and the
    // navy count equals the percent.
    Canvas canvas(104, 30);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT);
    // Row 3 crosses both frames: column 0 is black, column 1 grey, and column 103 black.
    EXPECT_EQ(canvas.At(0, 3), kBlack);
    EXPECT_EQ(canvas.At(1, 3), kGrey);
    EXPECT_EQ(canvas.At(103, 3), kBlack);
    for (int x = 2; x < 102; ++x)
        ASSERT_EQ(canvas.At(x, 3), x - 2 < c.filled ? kNavy : kGrey) << "column " << x;
    DestroyWindow(parent);
}

// 1250 in 1000..2000 must fill 25 columns. Half of 0..2000000000 exercises the 64-bit scaling, and
// 7..7 is an empty range that fills nothing.
INSTANTIATE_TEST_SUITE_P(Positions, ProgressPixels,
                         testing::Values(BarCase{0, 100, 0, 0}, BarCase{0, 100, 50, 50}, BarCase{0, 100, 100, 100},
                                         BarCase{1000, 2000, 1250, 25}, BarCase{0, 2000000000, 1000000000, 50},
                                         BarCase{7, 7, 7, 0}));

TEST(ProgressCtrl, RelativeMovesAreClampedAndRangeResetsThePosition) {
    HWND bar = CreateWindowW(common::kProgressClass, L"", WS_POPUP, 0, 0, 50, 10, nullptr, nullptr, nullptr, nullptr);
    // A fresh bar has the range 0..100, so this absolute move lands at 80.
    SendMessageW(bar, PBM_SETPOS, 80, 0);
    SendMessageW(bar, PBM_SETPOS, 50, 1);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100) << "+50 at 80 of 100 stops at 100";
    // A step at the maximum stays at 100.
    SendMessageW(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
    SendMessageW(bar, PBM_SETRANGE32, 10, 20);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10) << "position 0 clamped into the new range";
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, 0, 0), 20);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, 1, 0), 10);
    // Relative -100 from 10 gives -90, which is clamped up to 10.
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(-100), 1);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
    DestroyWindow(bar);
}

int g_linkCommands = 0;
// Counts only the WM_COMMAND messages that carry control id 77.
LRESULT CALLBACK LinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 77) ++g_linkCommands;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WebLink, ATapWithoutATargetTellsTheParentAndMovingAwayCancels) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = LinkParentProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"LinkParent";
    RegisterClassW(&cls);
    // Uses a parent of its own class, so the link's WM_COMMAND reaches LinkParentProc.
    HWND parent = CreateWindowW(L"LinkParent", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, cls.hInstance, nullptr);
    HWND link = CreateWindowW(common::kWebLinkClass, L"Visit", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                              reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(link, nullptr);
    g_linkCommands = 0;
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Down and up both land inside the 80x20 link, so the tap activates it once.
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(g_linkCommands, 1);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // 150 lies past the 80-pixel width, so the move unpresses the link and the lift there
    // activates nothing.
    SendMessageW(link, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 5));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
    EXPECT_EQ(g_linkCommands, 1) << "lifted outside";
    // Enter activates the link too, and the empty target again notifies the parent.
    SendMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(g_linkCommands, 2);

    // Set only after the taps, since a target would send activations to the shell instead of the
    // parent.
    SendMessageW(link, common::kWebLinkSetTarget, 0, reinterpret_cast<LPARAM>(L"http://example.com/"));
    wchar_t target[300];
    EXPECT_EQ(SendMessageW(link, common::kWebLinkGetTarget, 300, reinterpret_cast<LPARAM>(target)), 19);
    EXPECT_STREQ(target, L"http://example.com/");
    const std::wstring tooLong(200, L'x');
    // The 200 characters are stored as 128.
    SetWindowTextW(link, tooLong.c_str());
    EXPECT_EQ(GetWindowTextLengthW(link), 128);

    Canvas canvas(80, 20);
    SendMessageW(link, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT);
    // Scans every pixel for pure blue, the colour of unpressed text.
    bool blue = false;
    for (int y = 0; y < 20 && !blue; ++y)
        for (int x = 0; x < 80 && !blue; ++x) blue = canvas.At(x, y) == 0x0000FF;
    EXPECT_TRUE(blue) << "the link is drawn in blue";
    DestroyWindow(parent);
}

// ---- Edit menu and tap-and-hold

struct EditState {
    // Each case gives the edit's text, whether it is enabled, whether the clipboard holds text,
    // and the command numbers expected grayed, in ascending order.
    const wchar_t* text;
    bool enabled;
    bool clipboard;
    std::vector<UINT> grayed;
};

class EditMenus : public testing::TestWithParam<EditState> {};

TEST_P(EditMenus, EnableWhatTheEditCanDo) {
    const EditState c = GetParam();
    HWND edit = CreateWindowW(L"EDIT", c.text, WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    EnableWindow(edit, c.enabled);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (c.clipboard) {
        // Eight bytes hold "abc" and its terminator as UTF-16.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8);
        wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), L"abc");
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
    HMENU menu = common::BuildEditMenu(edit);
    std::vector<UINT> grayed;
    // Walks every command from kEditUndo to kEditSelectAll and collects the grayed ones in that
    // order.
    for (UINT command = common::kEditUndo; command <= common::kEditSelectAll; ++command)
        if (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) grayed.push_back(command);
    EXPECT_EQ(grayed, c.grayed);
    EXPECT_EQ(GetMenuItemCount(menu), 8);
    DestroyMenu(menu);
    DestroyWindow(edit);
}

// Text plus clipboard leaves only 1 grayed. Disabling the edit adds 2, 4, 5 and 6. On an empty
// edit, clipboard text alone ungrays 4.
INSTANTIATE_TEST_SUITE_P(
    States, EditMenus,
    testing::Values(EditState{L"", true, false, {1, 2, 3, 4, 5, 6}}, EditState{L"text", true, false, {1, 4}},
                    EditState{L"text", true, true, {1}}, EditState{L"text", false, true, {1, 2, 4, 5, 6}},
                    EditState{L"", true, true, {1, 2, 3, 5, 6}}));

int g_outerCalls = 0;
WNDPROC g_editProc = nullptr;
// Acts as another subclass: it counts WM_CHAR and passes every message on to the edit's previous
// procedure.
LRESULT CALLBACK OuterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) ++g_outerCalls;
    return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

TEST(EditMenu, AttachingTwiceOrOverAnotherSubclassKeepsTheChain) {
    HWND first = CreateWindowW(L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    HWND second = CreateWindowW(L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    // The outer subclass is installed on the first edit before the menu is attached over it.
    g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterProc)));
    // AttachEditMenu returns 1 when it attaches, including a second attach to the same edit, and 0
    // for no window.
    EXPECT_EQ(common::AttachEditMenu(first), 1);
    EXPECT_EQ(common::AttachEditMenu(first), 1);
    EXPECT_EQ(common::AttachEditMenu(second), 1);
    EXPECT_EQ(common::AttachEditMenu(nullptr), 0);
    g_outerCalls = 0;
    SendMessageW(first, WM_CHAR, L'a', 0);
    SendMessageW(second, WM_CHAR, L'b', 0);
    // Only the first edit has OuterProc, so a count of 1 means its WM_CHAR passed through it
    // exactly once.
    EXPECT_EQ(g_outerCalls, 1) << "the other subclass still sees its window's messages, once";
    wchar_t text[8];
    GetWindowTextW(first, text, 8);
    EXPECT_STREQ(text, L"a");
    GetWindowTextW(second, text, 8);
    EXPECT_STREQ(text, L"b");

    common::RunEditCommand(first, common::kEditSelectAll);
    DWORD start = 0, end = 0;
    SendMessageW(first, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end - start, 1u);
    // Cutting the whole selection empties the first edit and leaves "a" on the clipboard.
    common::RunEditCommand(first, common::kEditCut);
    EXPECT_EQ(GetWindowTextLengthW(first), 0);
    SendMessageW(second, EM_SETSEL, 1, 1);
    // With the caret after "b", the paste gives "ba".
    common::RunEditCommand(second, common::kEditPaste);
    GetWindowTextW(second, text, 8);
    EXPECT_STREQ(text, L"ba");
    SendMessageW(second, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end - start, 2u) << "a paste selects the whole text";
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(TapAndHold, AHeldPenAsksForTheMenuAndALiftStaysForTheWindow) {
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    const DWORD start = GetTickCount();
    // With no pen input queued, the call waits out the hold time and asks for the context menu.
    // The 20 ms margin allows for tick granularity.
    EXPECT_EQ(platform::RecognizeTapAndHold(window, POINT{10, 10}), platform::kGestureContextMenu);
    EXPECT_GE(GetTickCount() - start, platform::kTapAndHoldMilliseconds - 20);

    // A wobble of one or two pixels followed by a lift gives 0, and the lift stays queued for the
    // window.
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 12)); // a small wobble
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(11, 12));
    EXPECT_EQ(platform::RecognizeTapAndHold(window, POINT{10, 10}), 0);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) << "the lift is not eaten";

    // A move of 50 pixels from the press point counts as a drag, not a hold.
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
    EXPECT_EQ(platform::RecognizeTapAndHold(window, POINT{10, 10}), 0) << "a drag is no hold";
    DestroyWindow(window);
}

} // namespace
