// The skinned bar windows. Each bar paints off-screen (background, strip, thumb) and copies the
// result, so that a thumb moving during a fling never flickers. A finger on the bar is reported to
// the list; with a strip the strip decides what the finger means.
#include "SkinnedBar.h"

#include "BarTouch.h"
#include "Bubble.h"
#include "IndexStrip.h"
#include "ThumbGeometry.h"
#include "list/ListMetrics.h"
#include "list/SkinPaint.h"
#include "list/TouchListProtocol.h"

#include <windowsx.h>

#include <algorithm>
#include <new>

namespace shell {

namespace {

// Set by CreateSkinnedBar once registration succeeds or the class already exists, and cleared by
// UnregisterSkinnedBarClass, so the next creation registers the class again.
bool g_classRegistered = false;

// Looks up the module that contains this function from its address, so the class is registered and
// unregistered under the library's own module rather than the process's executable. The
// unchanged-refcount flag means nothing has to be freed afterwards. If the lookup fails, the
// result stays null.
HINSTANCE OwnInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnInstance), &module);
    return module;
}

// Per-window state, owned through GWLP_USERDATA: BarProcedure creates it at WM_NCCREATE and
// deletes it at WM_NCDESTROY. As the StripHost, it lets the strip send commands, show the bubble,
// invalidate parts of the bar and read the colours and strip rectangle.
class SkinnedBar final : public StripHost {
  public:
    SkinnedBar(HWND window, bool vertical) : m_window(window), m_vertical(vertical), m_border(BorderUnit()) {}
    ~SkinnedBar() { DropStrip(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- StripHost
    LRESULT SendCommand(BarRecord& record, uint32_t region) override {
        // The word is built from the caller's region, the letters/date/size and descending bits of
        // the current label type, and the horizontal flag when the bar lies across. For example, a
        // vertical bar with a letters strip sends kRegionItem | kLabelLetters for a jump.
        const uint32_t bits = region | (m_labelType & (kLabelLetters | kLabelDate | kLabelSize)) |
                              (m_labelType & kLabelDescending) | (m_vertical ? 0 : kBarHorizontal);
        // The 32-bit word travels sign-extended, so that the end of a touch is kBarTouchEnded (-1)
        // on every pointer size; the list reads the low 32 bits.
        return SendMessageW(GetParent(m_window), kMsgBarCommand, reinterpret_cast<WPARAM>(&record),
                            static_cast<LPARAM>(static_cast<int32_t>(bits)));
    }
    void ShowBubble(const std::wstring& text) override {
        // The bubble is given the list (the bar's parent) as its owner window, so it can show
        // outside the bar's narrow client area.
        m_bubble.Show(GetParent(m_window), text, m_colours, m_border);
    }
    void InvalidateBar(const RECT& rect, bool now) override {
        // FALSE skips erasing. Paint covers every pixel anyway, and WM_ERASEBKGND is swallowed as
        // well.
        InvalidateRect(m_window, &rect, FALSE);
        if (now) UpdateWindow(m_window);
    }
    const SkinTable& Colours() const override { return m_colours; }
    // The strip takes the client area less 2B on the right. The max keeps the rectangle from
    // turning inside out on a bar narrower than 2B.
    RECT StripRect() const override {
        RECT client;
        GetClientRect(m_window, &client);
        client.right = std::max(client.left, client.right - 2 * m_border);
        return client;
    }
    int Border() const override { return m_border; }

  private:
    void SetScrollInfo(const SCROLLINFO& info, bool redraw);
    void GetScrollInfo(SCROLLINFO& info) const;
    void Layout();
    void Paint(HDC dc, const RECT& clip);
    void Touch(POINT point, bool released);
    void SetIndexSource(IndexLabelSource* source);
    void DropStrip();
    int Thickness() const;

    HWND m_window;
    bool m_vertical;
    // BorderUnit() is read once, at construction. Every size here is a multiple of this unit B:
    // thickness, track, thumb and strip.
    int m_border;
    BarScrollInfo m_info;
    RECT m_track{};
    // The last thumb rectangle drawn. Layout compares against it, so only the old and new thumb
    // areas are invalidated when the thumb moves.
    RECT m_thumb{};
    SkinTable m_colours = DefaultBarTable();
    // The full label type of the current source, descending bit included. It is reset to
    // kLabelNone whenever no strip survives.
    uint32_t m_labelType = kLabelNone;
    // Owned by the bar and released only through DropStrip, which calls the strip's Destroy.
    IndexStrip* m_strip = nullptr;
    // True from a button-down until the button-up or a loss of capture. kBarIsTouched reports it,
    // and mouse moves are ignored while it is false.
    bool m_touched = false;
    Bubble m_bubble;
};

void SkinnedBar::DropStrip() {
    if (m_strip) m_strip->Destroy();
    m_strip = nullptr;
}

// A vertical bar with a strip is 16B across; every other bar is 7B. For example, with B = 2 that
// is 32 pixels against 14.
int SkinnedBar::Thickness() const {
    if (!m_vertical) return 7 * m_border;
    return m_strip ? 16 * m_border : 7 * m_border;
}

// Recomputes the track and thumb. Only a moved thumb is invalidated here. Callers that change the
// track itself (WM_SIZE, SetIndexSource) invalidate the whole window after calling this.
void SkinnedBar::Layout() {
    RECT client;
    GetClientRect(m_window, &client);
    m_track = TrackRect(client, m_vertical, m_strip != nullptr, m_border);
    const int start = m_vertical ? m_track.top : m_track.left;
    const int length = m_vertical ? m_track.bottom - m_track.top : m_track.right - m_track.left;
    const RECT thumb = ThumbRect(m_track, m_vertical, ComputeThumb(start, length, m_info, m_border));
    if (!EqualRect(&thumb, &m_thumb)) {
        InvalidateRect(m_window, &m_thumb, FALSE);
        InvalidateRect(m_window, &thumb, FALSE);
        m_thumb = thumb;
    }
}

// Like the system scroll bar, it takes only the fields named in fMask. Each comma expression
// assigns both ends of the range under one test.
void SkinnedBar::SetScrollInfo(const SCROLLINFO& info, bool redraw) {
    if (info.fMask & SIF_RANGE) m_info.minimum = info.nMin, m_info.maximum = info.nMax;
    if (info.fMask & SIF_PAGE) m_info.page = static_cast<int>(info.nPage);
    if (info.fMask & SIF_POS) m_info.position = info.nPos;
    if (info.fMask & SIF_TRACKPOS) m_info.trackPosition = info.nTrackPos;
    Layout();
    if (redraw) UpdateWindow(m_window);
}

void SkinnedBar::GetScrollInfo(SCROLLINFO& info) const {
    if (info.fMask & SIF_RANGE) info.nMin = m_info.minimum, info.nMax = m_info.maximum;
    // A negative stored page is clamped to 0 first, so the conversion to UINT cannot wrap to a
    // huge value.
    if (info.fMask & SIF_PAGE) info.nPage = static_cast<UINT>(std::max(m_info.page, 0));
    if (info.fMask & SIF_POS) info.nPos = m_info.position;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = m_info.trackPosition;
}

// Draws the whole client area into a memory bitmap of the client's size, then copies only the
// clip, so each pixel reaches the screen once. A zero-sized client, or a DC or bitmap that cannot
// be made, paints nothing.
void SkinnedBar::Paint(HDC screen, const RECT& clip) {
    RECT client;
    GetClientRect(m_window, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;
    UniqueMemoryDc dc(CreateCompatibleDC(screen));
    UniqueBitmap buffer(CreateCompatibleBitmap(screen, width, height));
    if (!dc || !buffer) return;
    SelectedObject bitmap(dc.Get(), buffer.Get());
    PaintSkinSlot(dc.Get(), client, m_colours, barslot::kBackground);
    if (m_strip) {
        // Strip text is drawn over the background slot without its own background box, in the
        // skin's text colour.
        SetBkMode(dc.Get(), TRANSPARENT);
        SetTextColor(dc.Get(), m_colours.Colour(barslot::kText));
        m_strip->Draw(dc.Get(), StripRect(), clip);
    }
    // A thumb of zero length (a bar without a page) is skipped. The strip then shows under no
    // thumb.
    if (m_thumb.right > m_thumb.left && m_thumb.bottom > m_thumb.top) {
        PaintSkinSlot(dc.Get(), m_thumb, m_colours, barslot::kThumb);
        // A darker line along each long edge keeps the thumb visible on a background of its colour.
        const COLORREF edge = ScaleColour(m_colours.Colour(barslot::kThumb), 0.6);
        if (m_vertical) {
            // A one-pixel column on each side of a vertical thumb; a horizontal thumb gets a
            // one-pixel row at its top and bottom instead.
            FillSolid(dc.Get(), {m_thumb.left, m_thumb.top, m_thumb.left + 1, m_thumb.bottom}, edge);
            FillSolid(dc.Get(), {m_thumb.right - 1, m_thumb.top, m_thumb.right, m_thumb.bottom}, edge);
        } else {
            FillSolid(dc.Get(), {m_thumb.left, m_thumb.top, m_thumb.right, m_thumb.top + 1}, edge);
            FillSolid(dc.Get(), {m_thumb.left, m_thumb.bottom - 1, m_thumb.right, m_thumb.bottom}, edge);
        }
    }
    // The memory bitmap is laid out like the client area, so the clip is copied from the same
    // coordinates it is drawn to.
    BitBlt(screen, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, dc.Get(), clip.left,
           clip.top, SRCCOPY);
}

// With a strip, every point, release included, goes to the strip, which decides what it means. A
// plain bar sends the end of a touch directly, with an empty record and no label bits. Otherwise
// PlainBarTouch turns the position along the track into a region: mid-track gives a percentage of
// 50, and above or below the track gives the before or after region.
void SkinnedBar::Touch(POINT point, bool released) {
    if (m_strip) {
        m_strip->OnTouch(point, released);
        return;
    }
    if (released) {
        m_bubble.Hide();
        BarRecord record;
        SendMessageW(GetParent(m_window), kMsgBarCommand, reinterpret_cast<WPARAM>(&record), kBarTouchEnded);
        return;
    }
    const int along = m_vertical ? point.y : point.x;
    const int start = m_vertical ? m_track.top : m_track.left;
    const int length = m_vertical ? m_track.bottom - m_track.top : m_track.right - m_track.left;
    BarTouchCommand command = PlainBarTouch(along, start, length);
    SendCommand(command.record, command.region);
}

// The low byte of the label type picks the kind of strip. A strip of the same kind is kept and
// rebuilt, and one of another kind is replaced. If the build fails (a source with one item, for
// instance), the strip goes and the bar becomes plain. The thickness may change, so the list has
// to place the bar again.
void SkinnedBar::SetIndexSource(IndexLabelSource* source) {
    const uint32_t type = source ? source->LabelType() : kLabelNone;
    if (m_strip && (type & 0xFF) != (m_labelType & 0xFF)) DropStrip();
    m_labelType = type;
    if (!m_strip) m_strip = CreateIndexStrip(type & 0xFF, *this);
    if (m_strip && !m_strip->Build(*source)) DropStrip();
    if (!m_strip) m_labelType = kLabelNone;
    m_bubble.Hide();
    Layout();
    InvalidateRect(m_window, nullptr, FALSE);
}

LRESULT SkinnedBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case SBM_SETSCROLLINFO:
        if (lParam) SetScrollInfo(*reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
        // Answers the position after the update; a null SCROLLINFO changes nothing and answers the
        // current position.
        return m_info.position;
    case SBM_GETSCROLLINFO:
        if (!lParam) return FALSE;
        GetScrollInfo(*reinterpret_cast<SCROLLINFO*>(lParam));
        return TRUE;
    case kBarSetColours:
        // A null table keeps the current colours but still repaints.
        if (lParam) m_colours = *reinterpret_cast<const SkinTable*>(lParam);
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case kBarGetThickness:
        return Thickness();
    case kBarIsTouched:
        return m_touched;
    case kBarSetIndexSource:
        SetIndexSource(reinterpret_cast<IndexLabelSource*>(lParam));
        return 0;
    case WM_SIZE:
        Layout();
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so skipping the erase avoids a flash of the class
        // background.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_window, &paint);
        RECT clip = paint.rcPaint;
        // An empty update rectangle falls back to the whole client area.
        if (IsRectEmpty(&clip)) GetClientRect(m_window, &clip);
        Paint(dc, clip);
        EndPaint(m_window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Capture keeps moves and the release arriving while the finger is off the bar, above or
        // below it.
        SetCapture(m_window);
        m_touched = true;
        Touch({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        return 0;
    case WM_MOUSEMOVE:
        if (m_touched) Touch({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        return 0;
    case WM_LBUTTONUP:
        // A release without a press on this bar (the press landed elsewhere) is ignored.
        if (!m_touched) return 0;
        m_touched = false;
        // m_touched is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that it sends finds
        // no touch and does not end the touch a second time.
        if (GetCapture() == m_window) ReleaseCapture();
        Touch({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the touch ends where the finger was last seen.
        if (m_touched && reinterpret_cast<HWND>(lParam) != m_window) {
            m_touched = false;
            POINT point;
            // The cursor position is converted to client coordinates to match the mouse messages'
            // lParam.
            GetCursorPos(&point);
            ScreenToClient(m_window, &point);
            Touch(point, true);
        }
        return 0;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

// Messages that arrive before WM_NCCREATE find no object and go to the default procedure.
// Answering FALSE to WM_NCCREATE makes CreateWindowExW fail with null. WM_NCCREATE itself also
// reaches WindowProc and so DefWindowProcW, which completes the creation. The pointer is cleared
// before the delete, so no later message reaches a freed object.
LRESULT CALLBACK BarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<SkinnedBar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Any non-null create parameter makes the bar vertical.
        bar = new (std::nothrow) SkinnedBar(window, create->lpCreateParams != nullptr);
        if (!bar) return FALSE;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
    }
    if (!bar) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete bar;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return bar->WindowProc(message, wParam, lParam);
}

} // namespace

// An ERROR_CLASS_ALREADY_EXISTS failure still counts as registered. The window has no WS_VISIBLE
// style, so it starts hidden, and the control id is passed through the HMENU argument as child
// windows require.
HWND CreateSkinnedBar(HWND list, bool vertical, UINT id) {
    if (!g_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = BarProcedure;
        windowClass.hInstance = OwnInstance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kSkinnedBarClass;
        g_classRegistered = RegisterClassW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!g_classRegistered) return nullptr;
    }
    // The create parameter only says which way the bar runs.
    static int verticalMark;
    // The initial 7B square matches the thickness of a bar without a strip; the list moves and
    // resizes it afterwards.
    const int b = BorderUnit();
    return CreateWindowExW(0, kSkinnedBarClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 7 * b, 7 * b, list,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), OwnInstance(),
                           vertical ? &verticalMark : nullptr);
}

// The flag is cleared whatever UnregisterClassW answers, so a later creation tries to register
// again.
void UnregisterSkinnedBarClass() {
    if (!g_classRegistered) return;
    UnregisterClassW(kSkinnedBarClass, OwnInstance());
    g_classRegistered = false;
}

} // namespace shell
