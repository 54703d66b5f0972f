// The touch window base: the tracking loop of one touch, the frame loop's window side, painting with
// the update rectangles, and the scroll bars.
//
// Both loops run nested inside a message handler and may outlive the object: a gesture or a
// dispatched message can destroy the window, and its owner may delete the object with it. Each loop
// holds a LoopGuard that the object marks when it goes; a loop that finds its guard marked returns at
// once without touching the object again.
#include "touch/TouchScrollWindow.h"

#include "handles/UniqueHandle.h"
#include "pocketshell/PocketShell.h"
#include "touch/RaisedPriority.h"
#include "touch/ScrollBarCommand.h"

#include <windowsx.h>

#include <vector>

namespace shell {

namespace {

constexpr wchar_t kObjectProperty[] = L"VTouchScrollWindow.Object";
// A kept list of update rectangles fits in this many bytes of region data.
constexpr DWORD kMaxRegionData = 512;
// The device's key messages (WM_KEYDOWN … 0x108).
constexpr UINT kKeyFirst = WM_KEYDOWN;
constexpr UINT kKeyLast = 0x108;

struct RegionTraits {
    using Handle = HRGN;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle region) noexcept { DeleteObject(region); }
};
using UniqueRegion = platform::UniqueHandle<RegionTraits>;

bool g_classRegistered = false; // the class is registered from the user-interface thread only

HINSTANCE OwnInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnInstance), &module);
    return module;
}

bool IsTrackedMessage(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
}

POINT MessagePoint(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

} // namespace

struct TouchScrollWindow::LoopGuard {
    explicit LoopGuard(TouchScrollWindow& owner) : owner(owner), outer(owner.m_loops) { owner.m_loops = this; }
    ~LoopGuard() {
        if (!gone) owner.m_loops = outer;
    }
    LoopGuard(const LoopGuard&) = delete;
    LoopGuard& operator=(const LoopGuard&) = delete;

    TouchScrollWindow& owner;
    LoopGuard* outer;
    bool gone = false;
};

// The window's side of the frame loop: its focus, and the input waiting for it.
class TouchScrollWindow::WindowFrameGate final : public FrameGate {
  public:
    WindowFrameGate(HWND window, const LoopGuard& guard) : m_window(window), m_guard(guard) {}

    FrameInput BeforeFrame() override {
        if (m_guard.gone || !IsWindow(m_window)) return FrameInput::Gone;
        return GetFocus() == m_window ? FrameInput::None : FrameInput::Stop;
    }

    FrameInput AfterFrame() override {
        // Looking may run messages sent from other threads: the window can go meanwhile.
        MSG message;
        const bool mouse = PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_NOREMOVE) != FALSE;
        if (m_guard.gone) return FrameInput::Gone;
        if (mouse) return message.hwnd == m_window && InsideClient(message) ? FrameInput::Pause : FrameInput::Stop;
        const bool key = PeekMessageW(&message, nullptr, kKeyFirst, kKeyLast, PM_NOREMOVE) != FALSE;
        const bool quit = !key && PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
        if (m_guard.gone) return FrameInput::Gone;
        return key || quit ? FrameInput::Stop : FrameInput::None;
    }

  private:
    bool InsideClient(const MSG& message) const {
        POINT point = MessagePoint(message.lParam);
        // The wheel's point is in screen coordinates, the others' in client coordinates.
        if (message.message == WM_MOUSEWHEEL) ScreenToClient(m_window, &point);
        RECT client;
        return GetClientRect(m_window, &client) && PtInRect(&client, point);
    }

    HWND m_window;
    const LoopGuard& m_guard;
};

TouchScrollWindow::TouchScrollWindow(TickSource& clock)
    : m_clock(clock), m_scroller(*this, clock), m_recognizer(GetSystemMetrics(SM_CXBORDER)) {}

TouchScrollWindow::~TouchScrollWindow() {
    HWND window = m_window;
    Detach();
    if (window) DestroyWindow(window);
}

void TouchScrollWindow::Detach() {
    if (m_window) RemovePropW(m_window, kObjectProperty);
    m_window = nullptr;
    for (LoopGuard* guard = m_loops; guard; guard = guard->outer) guard->gone = true;
    m_loops = nullptr;
}

void TouchScrollWindow::UnregisterWindowClass() {
    if (!g_classRegistered) return;
    UnregisterClassW(kClassName, OwnInstance());
    g_classRegistered = false;
}

HWND TouchScrollWindow::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    if (!g_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = OwnClassProcedure;
        windowClass.hInstance = OwnInstance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kClassName;
        // Registered by an earlier load of the library in this process is as good.
        g_classRegistered = RegisterClassW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!g_classRegistered) return nullptr;
    }
    const HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    return CreateWindowExW(0, kClassName, L"", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, menu, OwnInstance(), this);
}

void TouchScrollWindow::Attach(HWND window) {
    m_window = window;
    SetPropW(window, kObjectProperty, this);
}

LRESULT CALLBACK TouchScrollWindow::OwnClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<TouchScrollWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (object) object->Attach(window);
    }
    return WindowProcedure(window, message, wParam, lParam);
}

LRESULT CALLBACK TouchScrollWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = static_cast<TouchScrollWindow*>(GetPropW(window, kObjectProperty));
    if (!object) return DefWindowProcW(window, message, wParam, lParam);
    return object->WindowProc(message, wParam, lParam);
}

void TouchScrollWindow::SetExtendedStyle(DWORD style) {
    m_extendedStyle = style;
    m_scroller.SetOptions(style);
}

LRESULT TouchScrollWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == m_window) ReleaseCapture();
        return 0;
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(m_window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollBarCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), message == WM_VSCROLL);
        return 0;
    case WM_LBUTTONDOWN:
        // A press that reaches the window while a touch is tracked (posted ahead of its release)
        // belongs to that touch's loop, not to a touch of its own.
        if (m_recognizer.CurrentState() == GestureRecognizer::State::Idle) TrackTouch(MessagePoint(lParam));
        return 0;
    case WM_CAPTURECHANGED: {
        const HWND taker = reinterpret_cast<HWND>(lParam);
        if (taker == m_window) return 0;
        if (m_capturing) {
            // Sent, not posted: the tracking loop may be blocked waiting for a message, so it is woken
            // to end the touch itself.
            m_captureLost = true;
            PostMessageW(m_window, WM_NULL, 0, 0);
            return 0;
        }
        if (taker && m_scroller.CheckBounce()) RunAnimation();
        return 0;
    }
    case WM_NCDESTROY: {
        const HWND window = m_window;
        Detach();
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        OnFinalMessage();
        return result;
    }
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

// ---- The eight hooks' defaults

void TouchScrollWindow::RunAnimation() {
    if (!m_window) return;
    LoopGuard guard(*this);
    WindowFrameGate gate(m_window, guard);
    RaisedPriority priority(kAnimationPriority);
    RunFrameLoop(m_scroller, gate, m_clock);
}

bool TouchScrollWindow::ShouldAbort() { return false; }

void TouchScrollWindow::BeginBounce() {
    if (m_window && IsWindow(m_window)) m_scroller.SetMode(ScrollMode::Bounce);
}

bool TouchScrollWindow::PositionHook(POINT, PositionKind) { return true; }

uint32_t TouchScrollWindow::OnGesture(GestureEvent& event) { return m_scroller.OnGesture(event); }

void TouchScrollWindow::ScrollAxis(int value, int, bool vertical) {
    POINT position = m_scroller.Position();
    (vertical ? position.y : position.x) = value;
    SetPosition(position, true);
}

int TouchScrollWindow::QueryMetric(int, RECT*) { return 0; }

bool TouchScrollWindow::SetPosition(POINT position, bool) { return m_scroller.StorePosition(position); }

// ---- Painting and scrolling

void TouchScrollWindow::ScrollContent(POINT oldPosition, POINT newPosition, bool redrawNow) {
    if (!m_window || !IsWindowVisible(m_window)) return;
    RECT rect;
    if (!QueryMetric(kMetricScrollRect, &rect)) GetClientRect(m_window, &rect);
    bool scrolled = false;
    // Bits already waiting to be painted would move with the others and show stale content.
    if (redrawNow && !GetUpdateRect(m_window, nullptr, FALSE)) {
        scrolled = ScrollWindowEx(m_window, oldPosition.x - newPosition.x, oldPosition.y - newPosition.y, &rect,
                                  &rect, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != ERROR;
    }
    if (!scrolled) InvalidateRect(m_window, nullptr, TRUE);
    if (redrawNow) UpdateWindow(m_window);
}

void TouchScrollWindow::OnPaint() {
    if (m_extendedStyle & kTouchNoPaint) {
        ValidateRect(m_window, nullptr);
        return;
    }
    // The update region as rectangles, so that the window draws only what was exposed; a region too
    // complex for a small list is painted by its bounding rectangle instead.
    std::vector<RECT> rects;
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    if (region && GetUpdateRgn(m_window, region.Get(), FALSE) > NULLREGION) {
        const DWORD size = GetRegionData(region.Get(), 0, nullptr);
        if (size >= sizeof(RGNDATAHEADER) && size <= kMaxRegionData) {
            std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
            auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
            if (GetRegionData(region.Get(), size, data) && data->rdh.iType == RDH_RECTANGLES) {
                const RECT* first = reinterpret_cast<const RECT*>(data->Buffer);
                rects.assign(first, first + data->rdh.nCount);
            }
        }
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    if (!dc) return;
    RECT paintRect = paint.rcPaint;
    if (IsRectEmpty(&paintRect)) GetClientRect(m_window, &paintRect);
    if (rects.empty()) rects.push_back(paintRect);
    const HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
    Paint(dc, rects.data(), rects.size());
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(m_window, &paint);
}

// ---- Scroll bars

void TouchScrollWindow::ScrollBarCommand(UINT code, HWND bar, bool vertical) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    BOOL read;
    if (bar) {
        read = GetScrollInfo(bar, SB_CTL, &info);
    } else {
        read = GetScrollInfo(m_window, vertical ? SB_VERT : SB_HORZ, &info);
        m_lastScrollBarTime = m_clock.Now();
    }
    if (!read) return;
    ScrollBarState state;
    state.minimum = info.nMin;
    state.maximum = info.nMax;
    state.page = static_cast<int>(info.nPage);
    state.position = info.nPos;
    state.trackPosition = info.nTrackPos;
    const int target = ScrollBarTarget(code, state);
    if (target != info.nPos) ScrollAxis(target, info.nPos, vertical);
}

// ---- The tracking loop

bool TouchScrollWindow::Deliver(GestureEvent event, const LoopGuard& guard) {
    OnGesture(event);
    return !guard.gone;
}

void TouchScrollWindow::TrackTouch(POINT point) {
    const HWND window = m_window;
    if (!window) return;
    if (!IsWindowEnabled(window)) {
        MessageBeep(MB_OK);
        return;
    }
    LoopGuard guard(*this);
    GestureEvent press = m_recognizer.Press(point, m_clock.Now());
    const uint32_t wanted = OnGesture(press);
    if (guard.gone) return;
    m_recognizer.Want(wanted);
    if (m_recognizer.CurrentState() == GestureRecognizer::State::Idle) return;
    if (GetFocus() != window) SetFocus(window);
    if (guard.gone) return;
    if (m_recognizer.Wanted() & kGestureTapAndHold) {
        const int answer = platform::RecognizeTapAndHold(window, point);
        if (guard.gone) return;
        if (answer == platform::kGestureContextMenu) {
            Deliver(m_recognizer.TapAndHold(), guard);
            return;
        }
    }
    const bool tookCapture = GetCapture() != window;
    if (tookCapture) SetCapture(window);
    m_capturing = true;
    m_captureLost = false;
    UpdateWindow(window);
    RunTracking(window, guard);
    if (guard.gone) return;
    m_capturing = false;
    if (tookCapture && GetCapture() == window) ReleaseCapture();
}

void TouchScrollWindow::RunTracking(HWND window, const LoopGuard& guard) {
    while (m_recognizer.CurrentState() == GestureRecognizer::State::Tracking) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The application is ending: the outer loop must see the quit message too.
            PostQuitMessage(static_cast<int>(message.wParam));
            if (guard.gone) return;
            if (auto end = m_recognizer.Cancel()) Deliver(*end, guard);
            return;
        }
        if (guard.gone) return;
        if (got == -1) {
            if (auto end = m_recognizer.Cancel()) Deliver(*end, guard);
            return;
        }
        if (m_captureLost) {
            m_captureLost = false;
            if (auto end = m_recognizer.Feed(WM_CAPTURECHANGED, {}, m_clock.Now())) {
                if (!Deliver(*end, guard)) return;
            }
        }
        if (message.hwnd == window && IsTrackedMessage(message.message) &&
            m_recognizer.CurrentState() == GestureRecognizer::State::Tracking) {
            auto event = m_recognizer.Feed(message.message, MessagePoint(message.lParam), m_clock.Now());
            if (event && !Deliver(*event, guard)) return;
            if (m_recognizer.CurrentState() == GestureRecognizer::State::AwaitingSecondPress)
                AwaitSecondPress(window, guard);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (guard.gone) return;
    }
}

void TouchScrollWindow::AwaitSecondPress(HWND window, const LoopGuard& guard) {
    std::optional<GestureEvent> event;
    for (;;) {
        MSG message;
        // The second press is consumed: it belongs to the double tap, not to a touch of its own. A
        // class with double clicks reports it as one.
        const bool pressed = PeekMessageW(&message, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) ||
                             PeekMessageW(&message, window, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE);
        if (guard.gone) return;
        if (pressed) {
            event = m_recognizer.Feed(WM_LBUTTONDOWN, MessagePoint(message.lParam), m_clock.Now());
            break;
        }
        const DWORD remaining = m_recognizer.WaitRemaining(m_clock.Now());
        // A wait that times out is the end of the wait whatever the clock says.
        if (remaining == 0 || MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_MOUSEBUTTON) == WAIT_TIMEOUT) {
            event = m_recognizer.WaitEnded();
            break;
        }
    }
    if (event) Deliver(*event, guard);
}

} // namespace shell
