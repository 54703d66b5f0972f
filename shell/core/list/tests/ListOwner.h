// An owner window for the touch list in tests, the gallery and the bench: it answers the list's
// requests from generated rows (names in Latin and Chinese letters, sorted by name, with sizes and
// dates), filters them by name, keeps the check marks and records every notification.
#pragma once

#include "list/TouchListProtocol.h"
#include "scrollbar/IndexLabelSource.h"
#include "touch/tests/ManualClock.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace list_testing {

// Row `index` of `count`: the name (sorted by index: Latin names from A to Z, then Chinese ones),
// the size in bytes and the last-write time.
std::wstring RowName(int index, int count);
uint32_t RowSize(int index);
FILETIME RowTime(int index);
std::wstring RowSizeText(int index);
std::wstring RowTimeText(int index);

struct Note {
    int code = 0;
    int item = 0;
    int subItem = 0;
    POINT point{};
    UINT newState = 0;
    UINT oldState = 0;
    LPARAM lParam = 0;
};

class ListOwner final : public shell::IndexLabelSource {
  public:
    // Posted to the owner between mouse messages: wParam is the test clock's tick from then on.
    static constexpr UINT kSetClock = WM_APP + 1;
    // Posted to the owner to run `onCue` from whatever loop dispatches it (a picture mid-gesture).
    static constexpr UINT kCue = WM_APP + 2;

    // An owner covering `frame` (screen coordinates) with a list over its client area, `rows` rows
    // and three columns (name, size, date). `clock` may be null (the system's).
    ListOwner(int rows, DWORD listStyle, touch_testing::ManualClock* clock, RECT frame);
    ~ListOwner();
    ListOwner(const ListOwner&) = delete;
    ListOwner& operator=(const ListOwner&) = delete;

    HWND Owner() const { return m_owner; }
    HWND List() const { return m_list; }
    // The notes with `code`, in order.
    std::vector<Note> NotesOf(int code) const;
    // Sets the images of both sizes (a folder and a file) on the list.
    void UseImages();

    // ---- Recorded
    std::vector<Note> notes;         // everything but kNotifyGetItem and kNotifyItemFill
    std::vector<int> requestedItems; // items whose name (column 0) was asked for, in order
    std::vector<int> scrollKinds;    // kNotifyScrolling

    // ---- Behaviour
    std::set<int> checked;
    bool acceptChecks = true;
    bool refuseSelection = false;
    bool thumbnails = false;
    std::function<void()> onCue;
    std::map<int, COLORREF> fills; // kNotifyItemFill: the fill the owner wants for an item

    // ---- IndexLabelSource: letters of the names
    uint32_t LabelType() override;
    const void* Label(int index, uint32_t type) override;
    bool Range(uint32_t type, int* first, int* last) override;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(NMHDR* header);
    int RowOf(int item) const { return m_filtered ? m_matches[static_cast<size_t>(item)] : item; }
    void FillItem(shell::TouchListItemInfo& info);
    int ApplyFilter(const wchar_t* text);

    int m_rows;
    touch_testing::ManualClock* m_clock;
    HWND m_owner = nullptr;
    HWND m_list = nullptr;
    bool m_filtered = false;
    std::vector<int> m_matches;
    std::wstring m_filter;
    std::vector<std::wstring> m_names; // RowName of each row, made once: a list view keeps its names
    HIMAGELIST m_small = nullptr;
    HIMAGELIST m_large = nullptr;
    std::vector<HBITMAP> m_pictures;
};

// A solid colour as the screen shot reports it (0xRRGGBB).
inline uint32_t Pixel(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

} // namespace list_testing
