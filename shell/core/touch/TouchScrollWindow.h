// The base of finger-operated scrolling windows (the touch list is built on it). It owns the kinetic
// scroller, runs the gesture recognizer from a press until the finger lifts (a nested message loop on
// the window's thread), feeds the platform scroll bars into the scroller, and paints through the
// window's paint routine with the list of update rectangles.
//
// A window built on it overrides the eight ScrollHooks it needs (the defaults are named below) and
// Paint. The object and its window: either Create makes a window of the base's own class, or a window
// class of the subclass calls Attach on WM_NCCREATE and sends every message through WindowProcedure.
// After WM_NCDESTROY the object is detached and OnFinalMessage is called; the object may delete
// itself there (every loop of the base notices and returns without touching it again). Destroying
// the object first destroys a window still attached, without calling the object for its messages.
//
// Everything runs on the window's thread. The extended style (ExtendedStyle) is the base's own word,
// not GWL_EXSTYLE: its bits mean other things to desktop Win32.
#pragma once

#include "touch/FrameLoop.h"
#include "touch/GestureEvent.h"
#include "touch/GestureRecognizer.h"
#include "touch/KineticScroller.h"
#include "touch/ScrollHooks.h"
#include "touch/TickSource.h"

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

namespace shell {

// Extended style bits the base reads (the window may keep its own bits beside them).
constexpr DWORD kTouchFreePanning = kScrollFreePanning; // free two-dimensional panning
constexpr DWORD kTouchNoPaint = 0x04000000;             // WM_PAINT only validates the update region

class TouchScrollWindow : public ScrollHooks {
  public:
    // The base's own window class, registered with the shell library's instance on first Create.
    static constexpr wchar_t kClassName[] = L"VTouchScrollWindow";
    static void UnregisterWindowClass();

    // Routes the messages of a window attached to an object to its WindowProc (DefWindowProc for a
    // window without one).
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    virtual ~TouchScrollWindow();
    TouchScrollWindow(const TouchScrollWindow&) = delete;
    TouchScrollWindow& operator=(const TouchScrollWindow&) = delete;

    HWND Window() const { return m_window; }
    KineticScroller& Scroller() { return m_scroller; }
    const KineticScroller& Scroller() const { return m_scroller; }
    // The font of WM_SETFONT (not owned), selected while Paint runs.
    HFONT Font() const { return m_font; }
    DWORD ExtendedStyle() const { return m_extendedStyle; }
    // Also gives the scroller its options.
    void SetExtendedStyle(DWORD style);
    // Tick of the last command of the window's own scroll bars (WM_VSCROLL/WM_HSCROLL with no bar
    // control); 0 before the first.
    DWORD LastScrollBarTime() const { return m_lastScrollBarTime; }

    // ---- The eight hooks, in slot order, with the base's defaults
    // The frame loop: runs the scroller's frames 30 ms apart at raised thread priority until the
    // movement ends, the window loses the focus, or input arrives (FrameLoop.h).
    void RunAnimation() override;
    // Never aborts.
    bool ShouldAbort() override;
    // Sets the scroller's mode to bounce while the window exists.
    void BeginBounce() override;
    // Accepts every position.
    bool PositionHook(POINT position, PositionKind kind) override;
    // The scroller's own handling (KineticScroller::OnGesture): for a press, tap, long press and
    // vertical swipes (and horizontal ones with free panning).
    uint32_t OnGesture(GestureEvent& event) override;
    // Sets that coordinate through SetPosition, repainting at once.
    void ScrollAxis(int value, int oldValue, bool vertical) override;
    // Knows no metric: 0.
    int QueryMetric(int kind, RECT* out) override;
    // The scroller's StorePosition only: a window that shows content scrolls it (ScrollContent).
    bool SetPosition(POINT position, bool redrawNow) override;

  protected:
    // `clock` must outlive the object; tests pass one that advances when told.
    explicit TouchScrollWindow(TickSource& clock = SystemTickSource());

    // Makes a window of the base's class for this object (style WS_CHILD or a popup style,
    // rectangle in the parent's client coordinates). Null on failure.
    HWND Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Binds the object to a window of another class (call it on WM_NCCREATE).
    void Attach(HWND window);

    // The base's handling of a message; a subclass calls it for what it does not handle itself.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Draws the content into the paint context. `rects` lists the parts to draw (at least one);
    // anything outside them may be skipped.
    virtual void Paint(HDC dc, const RECT* rects, size_t count) = 0;
    // The window is gone and the object detached; the object may delete itself here.
    virtual void OnFinalMessage() {}

    // Shows the content at its new position: moves the bits of the scrolling rectangle
    // (QueryMetric(kMetricScrollRect), else the client rectangle) by old − new and repaints the
    // exposed strip, or invalidates the window when an update is pending or the move fails;
    // `redrawNow` updates the window at once. Does nothing while the window is hidden.
    void ScrollContent(POINT oldPosition, POINT newPosition, bool redrawNow);

    // The recognizer's loop for a press at `point` (WM_LBUTTONDOWN).
    void TrackTouch(POINT point);
    // A scroll-bar command (WM_VSCROLL/WM_HSCROLL): `bar` is the bar control, or null for the
    // window's own bar.
    void ScrollBarCommand(UINT code, HWND bar, bool vertical);

    TickSource& Clock() { return m_clock; }

  private:
    struct LoopGuard;
    class WindowFrameGate;

    static LRESULT CALLBACK OwnClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    bool Deliver(GestureEvent event, const LoopGuard& guard);
    void RunTracking(HWND window, const LoopGuard& guard);
    void AwaitSecondPress(HWND window, const LoopGuard& guard);
    void OnPaint();

    TickSource& m_clock;
    KineticScroller m_scroller;
    GestureRecognizer m_recognizer;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    DWORD m_extendedStyle = 0;
    DWORD m_lastScrollBarTime = 0;
    bool m_capturing = false;     // the tracking loop holds the capture
    bool m_captureLost = false;   // ... and another window took it (the loop ends the touch)
    LoopGuard* m_loops = nullptr; // the innermost running loop, told when the object goes away
};

} // namespace shell
