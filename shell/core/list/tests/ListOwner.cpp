// The test owner of the touch list: generated rows and the answers to the list's notifications.
#include "ListOwner.h"

#include "list/TouchList.h"
#include "scrollbar/BarProtocol.h"

#include <wchar.h>

#include <algorithm>

using namespace shell;

namespace list_testing {

namespace {

constexpr wchar_t kOwnerClass[] = L"VTouchListTestOwner";
constexpr UINT kListId = 100;

const wchar_t* const kLatinWords[26] = {L"Apple",   L"Budget", L"Camera",  L"Diary",   L"Export",  L"Forest", L"Garden",
                                        L"Harbor",  L"Index",  L"Journal", L"Kitchen", L"Letter",  L"Meeting", L"Notes",
                                        L"Office",  L"Photo",  L"Quarter", L"Report",  L"Summer",  L"Travel",  L"Update",
                                        L"Village", L"Winter", L"Xylo",    L"Yearbook", L"Zebra"};
const wchar_t* const kChineseWords[6] = {L"报告", L"照片", L"会议记录", L"项目计划", L"音乐", L"旅行"};
const wchar_t* const kExtensions[6] = {L".txt", L".jpg", L".docx", L".pdf", L".mp3", L".xlsx"};

uint32_t Mix(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    return value ^ (value >> 16);
}

bool ContainsIgnoringCase(const std::wstring& text, const std::wstring& part, int* at) {
    if (part.empty() || part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (CompareStringOrdinal(text.c_str() + i, static_cast<int>(part.size()), part.c_str(),
                                 static_cast<int>(part.size()), TRUE) == CSTR_EQUAL) {
            *at = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

HBITMAP MakeBitmap(int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

void Fill(HDC dc, RECT rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A folder or a sheet of paper, `size` pixels square, on magenta (the mask colour).
HBITMAP MakeIcon(int size, bool folder) {
    // The drawing unit u is a sixteenth of the side, and at least 1. For a 32-pixel icon u = 2, so
    // the folder tab spans x 2..14 and y 6..10, and the body leaves a margin of 2 on each side.
    HBITMAP bitmap = MakeBitmap(size, size);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Every pixel not painted below stays magenta, and ImageList_AddMasked in UseImages turns
    // magenta transparent.
    Fill(dc, {0, 0, size, size}, RGB(255, 0, 255));
    const int u = std::max(size / 16, 1);
    if (folder) {
        Fill(dc, {u, 3 * u, 7 * u, 5 * u}, RGB(200, 150, 30));
        Fill(dc, {u, 4 * u, size - u, size - 2 * u}, RGB(200, 150, 30));
        Fill(dc, {2 * u, 5 * u, size - 2 * u, size - 3 * u}, RGB(250, 210, 80));
    } else {
        Fill(dc, {3 * u, u, size - 3 * u, size - u}, RGB(90, 90, 90));
        Fill(dc, {4 * u, 2 * u, size - 4 * u, size - 2 * u}, RGB(255, 255, 255));
        // Blue lines of text, one unit high and three units apart, stop before size - 4u. At size
        // 32 they start at y 10, 16 and 22.
        for (int y = 5 * u; y < size - 4 * u; y += 3 * u) Fill(dc, {6 * u, y, size - 6 * u, y + u}, RGB(70, 110, 200));
    }
    // The old bitmap goes back into the DC before DeleteDC, so the bitmap is released from the DC
    // and the caller can use and later delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A small landscape: sky, hills and a sun, in one of a few palettes.
HBITMAP MakePicture(int variant) {
    constexpr int kWidth = 96, kHeight = 72;
    static const COLORREF kSkies[4] = {RGB(120, 180, 240), RGB(250, 170, 110), RGB(60, 70, 140), RGB(200, 220, 235)};
    static const COLORREF kLands[4] = {RGB(70, 150, 60), RGB(190, 140, 70), RGB(40, 90, 60), RGB(230, 230, 240)};
    HBITMAP bitmap = MakeBitmap(kWidth, kHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // variant % 4 picks the palette, so UseImages' variants 0..3 each get a different sky and
    // land.
    Fill(dc, {0, 0, kWidth, kHeight}, kSkies[variant % 4]);
    HBRUSH land = CreateSolidBrush(kLands[variant % 4]);
    HGDIOBJ oldBrush = SelectObject(dc, land);
    // The null pen draws the ellipses with no outline.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Both ellipses reach past the bottom and sides of the bitmap, so only their upper arcs show
    // as hills.
    Ellipse(dc, -30, 40, 70, 110);
    Ellipse(dc, 30, 46, 140, 120);
    HBRUSH sun = CreateSolidBrush(RGB(255, 220, 60));
    SelectObject(dc, sun);
    // The sun moves 9 pixels left for each variant: variant 0 spans x 60..78 and variant 3 spans x
    // 33..51.
    Ellipse(dc, 60 - variant * 9, 10, 78 - variant * 9, 28);
    // Brush and pen are deselected before DeleteObject, because a GDI object still selected into a
    // DC should not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(land);
    DeleteObject(sun);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

} // namespace

std::wstring RowName(int index, int count) {
    wchar_t name[64];
    // Nine in ten rows have Latin names, spread from A to Z; the rest sort after them in Chinese.
    const int latin = count - count / 10;
    if (index < latin) {
        // The 64-bit product keeps large counts from overflowing int. Since index < latin, letter
        // stays below 26. For count 100, latin is 90, so row 45 gives 45 * 26 / 90 = 13, the
        // fourteenth word.
        const int letter = static_cast<int>(static_cast<long long>(index) * 26 / std::max(latin, 1));
        // The number is index + 1 padded to five digits, so rows that share a word still sort by
        // row. The extension cycles with index % 6.
        swprintf(name, 64, L"%ls %05d%ls", kLatinWords[letter], index + 1, kExtensions[index % 6]);
    } else {
        // The same spread over six words: for count 100, row 95 gives (95 - 90) * 6 / 10 = 3. The
        // max keeps the divisor at least 1 when no rows are Chinese.
        const int word = static_cast<int>(static_cast<long long>(index - latin) * 6 / std::max(count - latin, 1));
        swprintf(name, 64, L"%ls %05d%ls", kChineseWords[word], index + 1, kExtensions[index % 6]);
    }
    return name;
}

uint32_t RowSize(int index) {
    // Adding 1 keeps row 0 from feeding zero into Mix, which returns zero for zero.
    const uint32_t mixed = Mix(static_cast<uint32_t>(index) + 1);
    // Mostly small files, some large ones.
    switch (mixed % 4) {
    // The low two bits pick the band, and the same value then bounds the size within it: under 2
    // KB, 512 KB, 20 MB or 700 MB.
    case 0: return mixed % 2048;
    case 1: return mixed % (512 * 1024);
    case 2: return mixed % (20 * 1024 * 1024);
    default: return mixed % (700u * 1024 * 1024);
    }
}

FILETIME RowTime(int index) {
    // 2026-06-01 09:30 UTC, going back 37 minutes a row.
    SYSTEMTIME start{2026, 6, 1, 1, 9, 30, 0, 0};
    FILETIME time;
    SystemTimeToFileTime(&start, &time);
    ULARGE_INTEGER value{{time.dwLowDateTime, time.dwHighDateTime}};
    // FILETIME counts 100-nanosecond units, so 37 minutes is 37 * 60 * 10,000,000. Times fall as
    // the index rises: row 2 lies 74 minutes before row 0.
    value.QuadPart -= static_cast<unsigned long long>(index) * 37 * 60 * 10000000ull;
    return {value.LowPart, value.HighPart};
}

std::wstring RowSizeText(int index) {
    // The size is taken as a double for the unit thresholds. 1536 bytes prints "1.5 KB" and
    // 3,145,728 prints "3.0 MB". Below 1024, the exact integer from RowSize is printed with "B".
    const double size = RowSize(index);
    wchar_t text[32];
    if (size >= 1024.0 * 1024) swprintf(text, 32, L"%.1f MB", size / (1024.0 * 1024));
    else if (size >= 1024.0) swprintf(text, 32, L"%.1f KB", size / 1024.0);
    else swprintf(text, 32, L"%u B", RowSize(index));
    return text;
}

std::wstring RowTimeText(int index) {
    const FILETIME time = RowTime(index);
    SYSTEMTIME local;
    // FileTimeToSystemTime applies no time-zone shift, so the fields are those of RowTime.
    FileTimeToSystemTime(&time, &local);
    wchar_t text[32];
    swprintf(text, 32, L"%02u-%02u %02u:%02u", local.wMonth, local.wDay, local.wHour, local.wMinute);
    return text;
}

ListOwner::ListOwner(int rows, DWORD listStyle, touch_testing::ManualClock* clock, RECT frame)
    : m_rows(rows), m_clock(clock) {
    // The names are built once, in row order, before CreateTouchList below. ApplyFilter, FillItem
    // and Label all read this vector.
    m_names.reserve(static_cast<size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row) m_names.push_back(RowName(row, rows));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kOwnerClass;
    RegisterClassW(&windowClass);
    // Passing this as the creation parameter lets Procedure store it on WM_NCCREATE. Messages that
    // arrive before then find no owner and go to DefWindowProcW.
    m_owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, frame.left, frame.top,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    RECT client;
    GetClientRect(m_owner, &client);
    // The list gets the same clock pointer, so the list and the owner share one test clock.
    TouchListCreateParams params{sizeof(params), clock};
    m_list = CreateTouchList(WS_CHILD | WS_VISIBLE | listStyle, client, m_owner, kListId, &params);
    SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    const int b = std::max(1, GetSystemMetrics(SM_CXBORDER));
    HDC screen = GetDC(nullptr);
    // Only whole multiples of 96 DPI count: 144 DPI gives 1 and 192 gives 2. The result is never
    // below the border width b.
    const int scale = std::max(b, GetDeviceCaps(screen, LOGPIXELSY) / 96);
    ReleaseDC(nullptr, screen);
    struct {
        const wchar_t* title;
        int width;
        int format;
    } columns[] = {{L"Name", -1, LVCFMT_LEFT}, {L"Size", 56 * scale, LVCFMT_RIGHT}, {L"Modified", 66 * scale, LVCFMT_LEFT}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = columns[i].format;
        column.cx = columns[i].width;
        column.pszText = const_cast<wchar_t*>(columns[i].title);
        SendMessageW(m_list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // Only the count is set. Each row's text, image and state come back through kNotifyGetItem
    // into FillItem.
    SendMessageW(m_list, LVM_SETITEMCOUNT, rows, 0);
}

ListOwner::~ListOwner() {
    // The window goes first and takes the list child with it, before the image lists and pictures
    // are freed. If WM_NCDESTROY already ran, m_owner is null and this step is skipped.
    if (m_owner) DestroyWindow(m_owner);
    if (m_small) ImageList_Destroy(m_small);
    if (m_large) ImageList_Destroy(m_large);
    for (HBITMAP picture : m_pictures) DeleteObject(picture);
}

std::vector<Note> ListOwner::NotesOf(int code) const {
    std::vector<Note> found;
    for (const Note& note : notes)
        if (note.code == code) found.push_back(note);
    return found;
}

void ListOwner::UseImages() {
    const int small = GetSystemMetrics(SM_CXSMICON), large = GetSystemMetrics(SM_CXICON);
    HDC screen = GetDC(nullptr);
    const int scale = std::max(1, GetDeviceCaps(screen, LOGPIXELSY) / 96);
    ReleaseDC(nullptr, screen);
    // Each size is the larger of the system icon size and 16 or 32 times the whole-number DPI
    // scale.
    const int sizes[2] = {std::max(small, 16 * scale), std::max(large, 32 * scale)};
    HIMAGELIST* lists[2] = {&m_small, &m_large};
    for (int i = 0; i < 2; ++i) {
        *lists[i] = ImageList_Create(sizes[i], sizes[i], ILC_COLOR24 | ILC_MASK, 2, 0);
        // Index 0 is the folder and index 1 is the file, matching the image FillItem chooses.
        for (bool folder : {true, false}) {
            HBITMAP icon = MakeIcon(sizes[i], folder);
            ImageList_AddMasked(*lists[i], icon, RGB(255, 0, 255));
            DeleteObject(icon);
        }
    }
    // The list receives both image lists, but the owner still destroys them in its destructor.
    SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_small));
    SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_large));
    // There are four landscapes, one per palette. FillItem hands them out as thumbnails when
    // thumbnails is set.
    for (int i = 0; i < 4; ++i) m_pictures.push_back(MakePicture(i));
}

LRESULT CALLBACK ListOwner::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* owner = reinterpret_cast<ListOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // kSetClock is handled only when there is a clock. Without one it falls through to
    // DefWindowProcW.
    if (owner && message == kSetClock && owner->m_clock) {
        owner->m_clock->Set(static_cast<DWORD>(wParam));
        return 0;
    }
    if (owner && message == kCue) {
        if (owner->onCue) owner->onCue();
        return 0;
    }
    if (owner && message == WM_NOTIFY) return owner->OnNotify(reinterpret_cast<NMHDR*>(lParam));
    // Clearing the handles here keeps the destructor from destroying a window that is already
    // gone, and Owner() and List() then return null.
    if (message == WM_NCDESTROY && owner) {
        owner->m_owner = nullptr;
        owner->m_list = nullptr;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int ListOwner::ApplyFilter(const wchar_t* text) {
    // Null and empty text both clear the filter and report every row.
    m_filtered = text && *text;
    m_matches.clear();
    m_filter = m_filtered ? text : L"";
    if (!m_filtered) return m_rows;
    int at = 0;
    // Matches are collected in row order, so item i of the filtered list is row m_matches[i],
    // which is how RowOf maps it.
    for (int row = 0; row < m_rows; ++row)
        if (ContainsIgnoringCase(m_names[static_cast<size_t>(row)], m_filter, &at)) m_matches.push_back(row);
    return static_cast<int>(m_matches.size());
}

void ListOwner::FillItem(TouchListItemInfo& info) {
    LVITEMW& item = info.info.item;
    const int row = RowOf(item.iItem);
    // Only column-0 requests are recorded, and in the list's item numbers, not in rows.
    if (item.iSubItem == 0) requestedItems.push_back(item.iItem);
    if (item.mask & LVIF_TEXT) {
        std::wstring text;
        if (item.iSubItem == 0) text = m_names[static_cast<size_t>(row)];
        else if (item.iSubItem == 1) text = RowSizeText(row);
        else if (item.iSubItem == 2) text = RowTimeText(row);
        // lstrcpynW truncates to cchTextMax characters, counting the terminator.
        lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        int at = 0;
        // Only the name column gets a match span. It starts at the first case-insensitive
        // occurrence and is as long as the filter.
        if (item.iSubItem == 0 && m_filtered && ContainsIgnoringCase(text, m_filter, &at)) {
            info.matchStart = at;
            info.matchLength = static_cast<int>(m_filter.size());
        }
    }
    // Every seventh row (0, 7, 14, ...) shows the folder image 0. All other rows show the file
    // image 1.
    if (item.mask & LVIF_IMAGE) item.iImage = row % 7 == 0 ? 0 : 1;
    if (item.mask & LVIF_STATE) item.state = checked.count(row) ? kCheckedState : 0;
    // Folder rows get no thumbnail. File rows cycle through the pictures, so with four pictures
    // row 5 gets picture 1.
    if (thumbnails && !m_pictures.empty() && row % 7 != 0) info.thumbnail = m_pictures[static_cast<size_t>(row) % m_pictures.size()];
}

LRESULT ListOwner::OnNotify(NMHDR* header) {
    const int code = static_cast<int>(header->code);
    if (code == kNotifyGetItem) {
        FillItem(*reinterpret_cast<TouchListItemInfo*>(header));
        return 0;
    }
    if (code == kNotifyItemFill) {
        auto* fill = reinterpret_cast<TouchListItemFill*>(header);
        // Only items listed in fills get a colour written into the notification.
        const auto wanted = fills.find(fill->item);
        if (wanted != fills.end()) fill->fill = wanted->second;
        return 0;
    }
    Note note;
    note.code = code;
    switch (code) {
    case kNotifyFilterChanged: {
        auto* change = reinterpret_cast<TouchListFilterChange*>(header);
        // The new count is written back into the notification for the list and also recorded as
        // the note's item.
        change->newCount = ApplyFilter(change->text);
        note.item = change->newCount;
        notes.push_back(note);
        return 0;
    }
    case kNotifyScrolling:
        // Scrolling is recorded only as its kind, not as a Note.
        scrollKinds.push_back(reinterpret_cast<TouchListScrolling*>(header)->kind);
        return 0;
    case kNotifyPositionQuery: {
        auto* query = reinterpret_cast<TouchListPositionQuery*>(header);
        const int count = m_filtered ? static_cast<int>(m_matches.size()) : m_rows;
        note.item = query->values[1];
        notes.push_back(note);
        if (count <= 0) return -1;
        // values[1], taken out of 100, is mapped onto 0..count-1. With 50 items, 50 gives 50 * 49
        // / 100 = 24. With no items the answer is -1.
        return static_cast<LRESULT>(static_cast<long long>(query->values[1]) * (count - 1) / 100);
    }
    default:
        break;
    }
    // Every other code is read as an NMLISTVIEW, and its fields are copied into the note.
    const auto* record = reinterpret_cast<const NMLISTVIEW*>(header);
    note.item = record->iItem;
    note.subItem = record->iSubItem;
    note.point = record->ptAction;
    note.newState = record->uNewState;
    note.oldState = record->uOldState;
    note.lParam = record->lParam;
    notes.push_back(note);
    // When refuseSelection is set, the nonzero answer refuses the selection change.
    if (code == kNotifySelectionChanging) return refuseSelection ? 1 : 0;
    if (code == kNotifyCheckToggled) {
        // When checks are refused, 0 is returned and checked stays as it was. Otherwise 1 is
        // returned and the set follows the new state, except for negative items.
        if (!acceptChecks) return 0;
        if (record->iItem >= 0) {
            // Checks are kept by generated row, so they survive a change or clearing of the
            // filter.
            const int row = RowOf(record->iItem);
            if (record->uNewState & kCheckedState) checked.insert(row);
            else checked.erase(row);
        }
        return 1;
    }
    return 0;
}

uint32_t ListOwner::LabelType() { return shell::kLabelLetters; }

const void* ListOwner::Label(int index, uint32_t) {
    // Under a filter, index i labels the i-th match. The pointer points into m_names, which is
    // filled only in the constructor.
    return m_names[static_cast<size_t>(RowOf(index))].c_str();
}

bool ListOwner::Range(uint32_t, int* first, int* last) {
    const int count = m_filtered ? static_cast<int>(m_matches.size()) : m_rows;
    // With fewer than two items the answer is false, and first and last are not written.
    if (count < 2) return false;
    *first = 0;
    *last = count - 1;
    return true;
}

} // namespace list_testing
