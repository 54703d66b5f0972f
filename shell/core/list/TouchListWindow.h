// The touch list control's window object: the layout, columns, selection, filter and skin of one
// "TouchListCtrl" window, built on TouchScrollWindow for the finger and the kinetic scroller.
//
// The object is made on WM_NCCREATE and deletes itself after WM_NCDESTROY. Its parts live in
// several files: TouchListWindow.cpp (messages, layout, selection, notifications), TouchListPaint.cpp
// (drawing), TouchListInput.cpp (gestures, keys, filter) and TouchListBars.cpp (scroll bars).
#pragma once

#include "FilterText.h"
#include "GdiObjects.h"
#include "ItemGeometry.h"
#include "KeyNavigation.h"
#include "ListColumns.h"
#include "ListLayout.h"
#include "ListMetrics.h"
#include "ListSelection.h"
#include "SkinSections.h"
#include "TouchListProtocol.h"
#include "touch/TouchScrollWindow.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace shell {

class TouchListWindow final : public TouchScrollWindow {
  public:
    explicit TouchListWindow(TickSource& clock) : TouchScrollWindow(clock) {}
    static LRESULT CALLBACK ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Hooks of the scroller
    bool PositionHook(POINT position, PositionKind kind) override;
    uint32_t OnGesture(GestureEvent& event) override;
    void ScrollAxis(int value, int oldValue, bool vertical) override;
    int QueryMetric(int kind, RECT* out) override;
    bool SetPosition(POINT position, bool redrawNow) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc, const RECT* rects, size_t count) override;
    void OnFinalMessage() override {
        if (m_hook) m_hook->HookDetached();
        delete this;
    }

  private:
    // ---- TouchListWindow.cpp
    void OnCreate(const CREATESTRUCTW& create);
    LRESULT ListViewMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    DWORD Mode() const;
    DWORD Style() const;
    bool CheckMode() const { return (ExtendedStyle() & kListCheckMode) != 0; }
    bool HasHeader() const;
    // Recomputes the layout from the client size, keeping `keepItem` at the top when it is 0 or more.
    void Relayout(int keepItem);
    void RebuildFonts();
    void SetCount(int count, bool keepTop);
    void SetExtendedBits(DWORD mask, DWORD bits);
    POINT ScrollPos() const { return Scroller().Position(); }
    void ScrollTo(POINT target);
    void ScrollToItemRow(int index);
    void EnsureVisible(int index);
    ItemParts PartsOf(int index) const;
    RECT HeaderRect() const;
    void InvalidateItem(int index);
    void InvalidateSelection();

    // Notifications
    LRESULT Notify(NMHDR& header, int code);
    LRESULT NotifyItem(int code, int item, POINT point = {}, UINT newState = 0, UINT oldState = 0, int subItem = 0,
                       LPARAM lParam = 0);
    bool SelectItem(int index); // -100 / -101; false when refused or out of range
    void ToggleCheck(int index);
    bool IsChecked(int index);
    void ApplyFilterChange();

    // ---- TouchListInput.cpp
    uint32_t OnPress(GestureEvent& event);
    void OnTap(POINT point);
    void OnKeyDown(UINT key, LPARAM flags);
    void OnChar(wchar_t character);
    void ResizeColumnTo(int x);

    // ---- TouchListPaint.cpp
    void PaintHeader(HDC dc);
    void PaintItem(HDC dc, int index);
    void PaintLabel(HDC dc, const std::wstring& text, RECT rect, UINT format, int matchStart, int matchLength,
                    COLORREF textColour, bool selected);
    void PaintCheckBox(HDC dc, const RECT& rect, bool checked, COLORREF colour);
    void PaintNoMatches(HDC dc);
    struct ItemData {
        std::wstring text;
        int image = -1;
        int matchStart = 0;
        int matchLength = 0;
        HBITMAP thumbnail = nullptr;
        bool checked = false;
    };
    // Asks the owner (kNotifyGetItem) for column `column` of item `index`: the text, and with
    // `everything` also the image, the check state and the filter's match.
    ItemData FetchItem(int index, int column, bool everything);
    HFONT NormalFont() const;

    // ---- TouchListBars.cpp
    void MakeSkinnedBars();
    void DestroySkinnedBars();
    void UpdateBars();
    void SetOwnBar(int bar, const SCROLLINFO& info);
    void ShowBars(bool show);
    void PlaceSkinnedBars();
    void OnBarTimer();
    LRESULT OnBarCommand(WPARAM wParam, LPARAM lParam);
    void SendBarColours();

    HWND m_parent = nullptr;
    UINT m_id = 0;
    TouchListHook* m_hook = nullptr;
    ListMetrics m_metrics;
    ListLayout m_layout;
    ListColumns m_columns;
    ListSelection m_selection;
    FilterText m_filter;
    KeyRepeat m_keyRepeat;
    SkinTables m_tables;
    UniqueFont m_boldFont;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_largeImages = nullptr;

    // Bars: the skinned ones (extended style kListSkinnedBars) or the window's own.
    HWND m_verticalBar = nullptr;
    HWND m_horizontalBar = nullptr;
    bool m_barsHidden = false; // auto-hidden until scrolling shows them again
    bool m_updatingBars = false;
    bool m_inLayout = false;

    // The touch under way
    int m_pressItem = -1;
    int m_resizeColumn = -1;
    int m_resizeOffset = 0;     // finger x minus the column's right edge at the press
    bool m_rangeDrag = false;   // a sideways drag selecting a range (kListDragSelects)
    bool m_fingerDown = false;
};

} // namespace shell
