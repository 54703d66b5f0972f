// vexplorer: the windowed reference host. A full-screen frame on the device screen with the current
// folder's path as its title, the shell's list view, and the soft-key bar (left "Up", right a menu of
// commands, view modes and sort orders). A tap opens a folder or an archive; tap-and-hold opens the
// commands as a context menu; copies, moves and deletes run through the shell's engine with its
// questions and progress window, and the view follows the shell's change notifications.
//
// Written against the library's exports only, as any third party would write it.
//
//   vexplorer [--lang 0409] [--script FILE] [--shots FOLDER] [--tree FILE] [START]
//
// START is a device path (default "\My Documents"). With --script the host runs the commands of FILE
// (one per line, below) after its window is up, answering the shell's questions with yes, and exits;
// --shots is where "shot NAME" writes pictures, --tree the file "tree" appends the device's tree to.
//
//   open NAME | up | go PATH | select NAME | copy | cut | paste | delete | rename NEWNAME |
//   mkdir NAME | sort name|size|date|type | view details|icons|small|thumbnails | filter TEXT |
//   shot NAME | menu NAME (a picture of the open soft-key menu) | tree | wait MS |
//   until FILE (takes input, as the window does between commands, until FILE exists; a minute at most)
//
// The tree file has one line per folder ("path\") and per file ("path<TAB>SHA-256 of its bytes").
#include "Resources.h"

#include "device/Device.h"
#include "pocketshell/PocketShell.h"
#include "vshell/Confirm.h"
#include "vshell/Exports.h"
#include "vshell/ListView.h"

#include "PngFile.h"
#include "ScreenCapture.h"

#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Child id given to the list view when it is created.
constexpr UINT kListId = 100;
// Posted at most once per burst of shell change notices; m_refreshPosted tracks whether one is
// waiting.
constexpr UINT kMsgRefresh = WM_APP + 1;
// Posted at the end of Start, so the script runs from inside Run's message loop, after the window
// is shown.
constexpr UINT kMsgRunScript = WM_APP + 2;
constexpr UINT_PTR kMenuShotTimer = 1;
constexpr uint32_t kEnumEverything = kEnumFolders | kEnumFiles | kEnumNoFilter;

// The touch list's messages and notifications the host uses.
constexpr UINT kMsgSetFilter = 4094;
constexpr int kNotifyOpen = -190;
constexpr int kNotifyContextMenu = -191;
// Covers every value of the view mode table (0x1, 0x0, 0x2, 0x1000), so clearing it before one
// mode is OR'ed in leaves exactly that mode set.
constexpr DWORD kViewModeMask = 0x1003;

// The shell's allocator, fetched on first use and cached. If VShellGetMalloc leaves it null, the
// next call asks again.
ShellAllocator* Allocator() {
    static ShellAllocator* allocator = nullptr;
    if (!allocator) VShellGetMalloc(&allocator);
    return allocator;
}

// Releases the handler reference the item holds, then frees the item through the shell allocator.
// Null is ignored. Every item the host owns (current folder, history, clipboard, operation copies)
// ends here.
void FreeItem(PIDL item) {
    if (!item) return;
    if (item->handler) item->handler->Release();
    Allocator()->Free(item);
}

// Absolute copy made by the item's own handler. The result is null for a missing item or handler,
// or a nonzero result. The caller owns the copy and frees it with FreeItem.
PIDL CopyOf(PIDL item) {
    PIDL copy = nullptr;
    if (!item || !item->handler || item->handler->MakeAbsolute(item, &copy) != 0) return nullptr;
    return copy;
}

// Needs an item with a handler. The result is empty when the handler gives no name into the
// 2050-character buffer.
std::wstring FullPath(PIDL item) {
    wchar_t buffer[2050];
    const wchar_t* path = item->handler->GetDisplayName(item, kShowFullPath, buffer, 2050);
    return path ? path : L"";
}

// Archives count as folders, so a tap on one browses into it.
bool OpensAsFolder(PIDL item) {
    return item && (IsFolderItem(item) || (item->attributes & kItemArchive));
}

// The first call measures, and its size counts the terminator: "ab" gives 3 and a string of 2. A
// failed measure (0) or an empty text gives an empty string.
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Same two-step measure and convert as Narrow, from UTF-8 to wide characters.
std::wstring Widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    return out;
}

// SHA-256 of a file's bytes in hexadecimal; empty when the file cannot be read.
std::string FileDigest(const std::wstring& path) {
    // Write sharing lets a file that another program holds open for writing still be hashed.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string digest;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash is computed only when both the provider and the hash object open; otherwise the
    // digest stays empty.
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
        BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
        std::vector<unsigned char> buffer(64 * 1024);
        DWORD got = 0;
        bool ok = true;
        // Ends at end of file (got 0) or on a failed read. A failed read leaves ok false, so no
        // digest is produced.
        while (
            (ok = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != FALSE) &&
            got)
            BCryptHashData(hash, buffer.data(), got, 0);
        unsigned char value[32];
        if (ok && BCryptFinishHash(hash, value, sizeof(value), 0) == 0) {
            // Each byte becomes two lowercase digits, high nibble first: 0x3a gives "3a", so the
            // 32 bytes give 64 characters.
            static const char hex[] = "0123456789abcdef";
            for (unsigned char byte : value) {
                digest += hex[byte >> 4];
                digest += hex[byte & 15];
            }
        }
        BCryptDestroyHash(hash);
    }
    // Closed even when creating the hash failed after the provider opened.
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    CloseHandle(file);
    return digest;
}

// Window host that owns the frame, the shell list view and every item it browses or copies. Items
// from the view are borrowed; items it keeps past one call are absolute copies it frees itself.
class Explorer {
  public:
    Explorer(bool english, std::vector<std::wstring> script, std::wstring shots, std::wstring tree)
        : m_english(english), m_script(std::move(script)), m_shots(std::move(shots)),
          m_tree(std::move(tree)) {}
    // Frees every item the host owns. The view's own items are left to the view.
    ~Explorer() {
        for (PIDL item : m_clipboard)
            FreeItem(item);
        for (PIDL item : m_history)
            FreeItem(item);
        FreeItem(m_folder);
    }

    bool Start(const std::wstring& startPath);
    int Run();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();
    bool Navigate(PIDL folder, bool remember); // takes `folder` (an absolute copy)
    void Refresh();
    void Command(UINT id, const std::wstring& argument = {});
    std::vector<PIDL> Chosen();
    uint32_t Operation(uint32_t operation, std::vector<PIDL> items, PIDL target);
    void Up();
    void ContextMenu(POINT screen);
    void RunScript();
    void Shot(const std::wstring& name);
    void WriteTree();
    int Select(const std::wstring& name);
    void PrepareMenu(HMENU menu);

    bool m_english;
    // Script lines. When non-empty, the host answers the shell's questions itself and turns
    // failures into exit codes.
    std::vector<std::wstring> m_script;
    std::wstring m_shots, m_tree;
    HWND m_frame = nullptr, m_list = nullptr, m_bar = nullptr;
    ShellListView* m_view = nullptr;
    PIDL m_folder = nullptr;
    // Folders left by a forward step, owned. Up returns to the last one before it looks at the
    // path.
    std::vector<PIDL> m_history;
    // Owned copies taken at copy or cut time, so they outlive the view's listings.
    std::vector<PIDL> m_clipboard;
    bool m_cut = false;
    // Set while a refresh message is waiting, so a run of change notices costs one listing.
    bool m_refreshPosted = false;
    bool m_busy = false;     // an operation runs: listing again waits for its end
    std::wstring m_menuShot; // a script's picture of the open soft-key menu
    // Handed to the shell by pointer when it asks for confirm settings in an interactive run.
    ConfirmSettings m_settings{1, 1, 1, 1, 0};
    // 0 on success, 1 after any failed step, 2 after an unknown script word.
    int m_exitCode = 0;
};

// The frame is created with `this` as its create parameter, so Procedure binds it before any later
// message. Then come the list, its columns, the layout, the device bars and the first folder. Any
// failure returns false, which makes wWinMain return 3.
bool Explorer::Start(const std::wstring& startPath) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = L"VendraExplorerFrame";
    if (!RegisterClassW(&windowClass)) return false;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    m_frame = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width,
                              height, nullptr, nullptr, windowClass.hInstance, this);
    if (!m_frame) return false;
    VShellGetListView(&m_view);
    if (!m_view) return false;
    RECT area{};
    GetClientRect(m_frame, &area);
    // 0x1 is the same details value the view table uses first.
    m_list = m_view->Create(WS_CHILD | WS_VISIBLE | 0x1 /* details */, &area, m_frame, kListId);
    if (!m_list) return false;
    // The three column titles are consecutive string ids starting at `titles`.
    const UINT titles = m_english ? IDS_NAME_EN : IDS_NAME_ZH;
    const int kinds[3] = {kShowFileName, kShowSize, kShowDate};
    // Name and size take 48% and 22% of the screen width: 480 pixels give 230 and 105.
    const int widths[3] = {width * 48 / 100, width * 22 / 100, -1};
    for (int column = 0; column < 3; ++column) {
        wchar_t title[32] = L"";
        LoadStringW(windowClass.hInstance, titles + column, title, 32);
        m_view->SetColumn(column, kinds[column], title, column == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT,
                          widths[column]);
    }
    Layout();
    ShowWindow(m_frame, SW_SHOW);
    // The device's bars, over the frame's top and bottom.
    platform::ShowTitleBar(m_frame);
    m_bar = platform::CreateSoftKeyBar(m_frame, windowClass.hInstance, m_english ? IDM_BAR_EN : IDM_BAR_ZH);

    PIDL start = nullptr;
    // "\" means the shell's root (special folder 0); any other path becomes a device file item. If
    // that fails, the root is used instead.
    if (startPath == L"\\")
        VShellGetSpecialFolderLocation(m_frame, 0, &start);
    else
        VShellCreateFilePidl(startPath.c_str(), &start);
    if (!start) VShellGetSpecialFolderLocation(m_frame, 0, &start);
    // Navigate takes ownership of `start`.
    if (!start || !Navigate(start, false)) return false;
    SetFocus(m_list);
    if (!m_script.empty()) PostMessageW(m_frame, kMsgRunScript, 0, 0);
    return true;
}

// Returns the exit code once WM_QUIT arrives; WM_DESTROY posts it.
int Explorer::Run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return m_exitCode;
}

// The frame takes the screen between the device's title bar and its soft-key bar (less the input
// panel when it is up), as a full-screen program on the device does; the list fills it.
void Explorer::Layout() {
    // SetWindowPos sends WM_SIZE, which calls Layout again. The second pass finds the rectangles
    // equal and only sizes the list. During CreateWindowExW the list does not exist yet, hence the
    // null check.
    const RECT area = platform::VisibleDesktop();
    RECT frame{};
    GetWindowRect(m_frame, &frame);
    if (!EqualRect(&frame, &area))
        SetWindowPos(m_frame, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_list) return;
    RECT client{};
    GetClientRect(m_frame, &client);
    MoveWindow(m_list, 0, 0, client.right, client.bottom, TRUE);
}

// The view lists the new folder first. The old folder then moves to the history when `remember` is
// set and is freed otherwise. Sending 0 as the filter clears any filter text, and the title shows
// the new path.
bool Explorer::Navigate(PIDL folder, bool remember) {
    if (!folder) return false;
    const int count = m_view->Browse(folder, kEnumEverything, -1, nullptr, nullptr);
    (void)count;
    if (m_folder) {
        if (remember)
            m_history.push_back(m_folder);
        else
            FreeItem(m_folder);
    }
    m_folder = folder;
    SendMessageW(m_list, kMsgSetFilter, 0, 0);
    SetWindowTextW(m_frame, FullPath(folder).c_str());
    platform::RefreshTitleBar(m_frame);
    return true;
}

// Clears the flag first, so a notice that arrives during the listing posts a new refresh. The
// focused name and the top row are kept before the view lists again without painting, then
// restored and painted once.
void Explorer::Refresh() {
    m_refreshPosted = false;
    if (!m_folder) return;
    // The item under the focus stays under it when it is still there.
    std::wstring focused;
    const int index =
        static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (PIDL item = m_view->GetItem(index)) {
        wchar_t name[MAX_PATH];
        if (const wchar_t* text = item->handler->GetDisplayName(item, kShowFileName, name, MAX_PATH))
            focused = text;
    }
    const int top = static_cast<int>(SendMessageW(m_list, LVM_GETTOPINDEX, 0, 0));
    m_view->Browse(m_folder, kEnumEverything | kListBrowseNoRepaint, -1, nullptr, nullptr);
    SendMessageW(m_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(top), FALSE);
    if (!focused.empty()) Select(focused);
    InvalidateRect(m_list, nullptr, FALSE);
}

// Walks the selected rows from -1 onward until none is left. It skips the parent entry row, which
// no command applies to. The pointers belong to the view and stay good only until it lists again.
std::vector<PIDL> Explorer::Chosen() {
    std::vector<PIDL> items;
    for (int index =
             static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
         index >= 0; index = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, index, LVNI_SELECTED))) {
        PIDL item = m_view->GetItem(index);
        if (item && !(item->attributes & kItemParentEntry)) items.push_back(item);
    }
    return items;
}

// Runs one engine operation on copies of `items`: the view lists again on the change notices the
// engine sends while it works, which frees the view's own items.
uint32_t Explorer::Operation(uint32_t operation, std::vector<PIDL> items, PIDL target) {
    // Nothing selected means nothing to do, and 0 is returned.
    if (items.empty()) return 0;
    std::vector<PIDL> copies;
    for (PIDL item : items)
        if (PIDL copy = CopyOf(item)) copies.push_back(copy);
    // If any copy fails, all copies are dropped and 8 is returned, with exit code 1.
    if (copies.size() != items.size()) {
        for (PIDL copy : copies)
            FreeItem(copy);
        m_exitCode = 1;
        return 8;
    }
    items = copies;
    // While set, kMsgRefresh does not list again. The flag stays raised, and the caller's Refresh
    // after the operation does the listing.
    m_busy = true;
    StreamOppRequest request{};
    request.size = sizeof(request);
    request.operation = operation;
    request.owner = m_frame;
    request.count = static_cast<uint32_t>(items.size());
    request.items = items.data();
    // The target is not copied: it is m_folder or null, which the host keeps for the whole call.
    request.target = target;
    const uint32_t result = VShellStreamOpp(&request);
    m_busy = false;
    for (PIDL copy : copies)
        FreeItem(copy);
    if (result) m_exitCode = 1;
    return result;
}

// The history comes first: Navigate without remember frees the folder being left. Without history,
// the parent is taken from the path. "\My Documents\Work\" is trimmed to "\My Documents\Work" and
// gives "\My Documents". "\My Documents" has its slash at 0 and gives the root. "\" has no parent.
void Explorer::Up() {
    if (!m_history.empty()) {
        PIDL previous = m_history.back();
        m_history.pop_back();
        Navigate(previous, false);
        return;
    }
    std::wstring path = FullPath(m_folder);
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    const size_t slash = path.find_last_of(L'\\');
    if (path.size() <= 1 || slash == std::wstring::npos) return; // the root has no parent
    PIDL parent = nullptr;
    if (slash == 0)
        VShellGetSpecialFolderLocation(m_frame, 0, &parent);
    else
        VShellCreateFilePidl(path.substr(0, slash).c_str(), &parent);
    if (parent) Navigate(parent, false);
}

void Explorer::Command(UINT id, const std::wstring& argument) {
    switch (id) {
    case IDC_UP:
        Up();
        break;
    // Only the first chosen item is opened. It is copied because Navigate keeps what it gets, and
    // the view frees its own items.
    case IDC_OPEN: {
        const std::vector<PIDL> items = Chosen();
        if (!items.empty() && OpensAsFolder(items.front())) Navigate(CopyOf(items.front()), true);
        break;
    }
    // The clipboard is replaced, not added to, with copies of the current selection.
    case IDC_COPY:
    case IDC_CUT: {
        for (PIDL item : m_clipboard)
            FreeItem(item);
        m_clipboard.clear();
        for (PIDL item : Chosen())
            if (PIDL copy = CopyOf(item)) m_clipboard.push_back(copy);
        m_cut = id == IDC_CUT;
        break;
    }
    // Operation works on its own copies, so after a copy the clipboard stays and can be pasted
    // again. After a move its items have left their folder, so it is emptied.
    case IDC_PASTE:
        if (m_clipboard.empty()) break;
        Operation(m_cut ? CMD_MOVE : CMD_COPY, m_clipboard, m_folder);
        if (m_cut) {
            for (PIDL item : m_clipboard)
                FreeItem(item);
            m_clipboard.clear();
        }
        Refresh();
        break;
    case IDC_DELETE:
        Operation(CMD_DELETE, Chosen(), nullptr);
        Refresh();
        break;
    // A script's argument stands in for the dialog. A nonzero dialog result means the dialog gave
    // no name, and nothing happens.
    case IDC_RENAME: {
        const std::vector<PIDL> items = Chosen();
        if (items.empty()) break;
        wchar_t name[MAX_PATH] = L"";
        if (!argument.empty())
            lstrcpynW(name, argument.c_str(), MAX_PATH);
        else if (VShellRenameDlg(m_frame, items.front(), name, TRUE) != 0)
            break;
        // Device items are renamed with the device's own call; the view hears of it and lists again.
        PIDL item = items.front();
        const std::wstring from = FullPath(item);
        // The new name replaces the part after the last backslash: "\A\b.txt" with "c.txt" gives
        // "\A\c.txt".
        const std::wstring to = from.substr(0, from.find_last_of(L'\\') + 1) + name;
        // Only file-system items are renamed, and names containing any of the listed characters
        // are refused before the move. A script run records the failure in the exit code instead
        // of showing a box.
        if (NamespaceOf(item) != kKindFileSystem || wcspbrk(name, L"\\/:*?\"<>|") ||
            !platform::DevMoveFile(from.c_str(), to.c_str())) {
            wchar_t text[512] = L"";
            VShellGetErrorString(NamespaceOf(item) != kKindFileSystem ? 50 : GetLastError(), text, 512);
            if (!m_script.empty())
                m_exitCode = 1;
            else
                platform::DeviceMessageBox(m_frame, text, name, MB_OK | MB_ICONERROR, nullptr);
        }
        Refresh();
        Select(name);
        break;
    }
    // With a script's argument, the current folder's handler makes a folder object that creates
    // the named folder directly. Otherwise the shell's dialog asks for the name.
    case IDC_NEWFOLDER: {
        wchar_t name[MAX_PATH] = L"";
        if (!argument.empty()) {
            ShellFolder* folder = nullptr;
            if (m_folder->handler->CreateFolder(m_frame, &folder) == 0 && folder) {
                if (folder->CreateFolder(m_folder, argument.c_str()) != 0) m_exitCode = 1;
                folder->Release();
            }
        } else if (VShellMkDirDlg(m_frame, m_folder, name) != 0) {
            break;
        }
        Refresh();
        break;
    }
    case IDC_VIEW_DETAILS:
    case IDC_VIEW_ICONS:
    case IDC_VIEW_SMALL:
    case IDC_VIEW_THUMBNAILS: {
        // In the order of the four view commands, which are used as consecutive ids, so id -
        // IDC_VIEW_DETAILS indexes the table.
        static const DWORD modes[4] = {0x1, 0x0, 0x2, 0x1000};
        const DWORD style = static_cast<DWORD>(GetWindowLongW(m_list, GWL_STYLE));
        SetWindowLongW(m_list, GWL_STYLE,
                       static_cast<LONG>((style & ~kViewModeMask) | modes[id - IDC_VIEW_DETAILS]));
        InvalidateRect(m_list, nullptr, TRUE);
        break;
    }
    case IDC_SORT_NAME:
    case IDC_SORT_SIZE:
    case IDC_SORT_DATE:
    case IDC_SORT_TYPE: {
        // In the order of the four sort commands, indexed the same way from IDC_SORT_NAME.
        static const uint32_t kinds[4] = {kShowFileName, kShowSize, kShowDateTime, kShowExtension};
        // The order in use again turns its direction round.
        SendMessageW(m_list, kListSetSort, kinds[id - IDC_SORT_NAME], 0);
        break;
    }
    default:
        break;
    }
}

// What the menus offer now: commands that need a selection or a clipboard, and marks on the view
// mode and the sort order in use.
void Explorer::PrepareMenu(HMENU menu) {
    // Runs for every popup about to open, so the marks follow changes made since the last time.
    const bool chosen = !Chosen().empty();
    for (UINT id : {IDC_OPEN, IDC_COPY, IDC_CUT, IDC_DELETE, IDC_RENAME})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (chosen ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, IDC_PASTE, MF_BYCOMMAND | (m_clipboard.empty() ? MF_GRAYED : MF_ENABLED));
    const DWORD mode = static_cast<DWORD>(GetWindowLongW(m_list, GWL_STYLE)) & kViewModeMask;
    // Any mode bits that match none of the three tested values show as details.
    const UINT view = mode == 0x1000 ? IDC_VIEW_THUMBNAILS
                      : mode == 0x2  ? IDC_VIEW_SMALL
                      : mode == 0x0  ? IDC_VIEW_ICONS
                                     : IDC_VIEW_DETAILS;
    CheckMenuRadioItem(menu, IDC_VIEW_DETAILS, IDC_VIEW_THUMBNAILS, view, MF_BYCOMMAND);
    const int kind = static_cast<int>(SendMessageW(m_list, kListGetSort, 0, 0));
    const UINT sort = kind == kShowSize        ? IDC_SORT_SIZE
                      : kind == kShowDateTime  ? IDC_SORT_DATE
                      : kind == kShowExtension ? IDC_SORT_TYPE
                                               : IDC_SORT_NAME;
    CheckMenuRadioItem(menu, IDC_SORT_NAME, IDC_SORT_TYPE, sort, MF_BYCOMMAND);
}

// Loads the soft-key bar's menu again and shows its second submenu at the tap. TPM_RETURNCMD hands
// the choice back instead of posting WM_COMMAND. The menu is destroyed before the command runs.
void Explorer::ContextMenu(POINT screen) {
    HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_english ? IDM_BAR_EN : IDM_BAR_ZH));
    if (!bar) return;
    HMENU commands = GetSubMenu(bar, 1);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        commands, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_BOTTOMALIGN, screen.x, screen.y, 0, m_frame, nullptr));
    DestroyMenu(bar);
    if (chosen) Command(chosen);
}

// Finds the row whose text matches `name`, then selects, focuses and scrolls to it without
// clearing other selections. Returns -1 when no row matches.
int Explorer::Select(const std::wstring& name) {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    const int index = static_cast<int>(
        SendMessageW(m_list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    if (index < 0) return -1;
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    SendMessageW(m_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    return index;
}

// Nothing is captured without a shots folder. The folder is created each time, and a failure to
// create it is ignored. A failed write sets exit code 1.
void Explorer::Shot(const std::wstring& name) {
    if (m_shots.empty()) return;
    // Every window of the screen, the bars included, as a person would see it now.
    const testing_support::Shot shot = testing_support::CaptureScreen();
    CreateDirectoryW(m_shots.c_str(), nullptr);
    if (!testing_support::WritePng(m_shots + L"\\" + name + L".png", shot.width, shot.height, shot.pixels))
        m_exitCode = 1;
}

// The device's tree, one "path" or "path/" line each, sorted, appended to the tree file after a line
// with the step that led to it.
void Explorer::WriteTree() {
    if (m_tree.empty()) return;
    std::vector<std::wstring> lines;
    wchar_t rootBuffer[MAX_PATH * 2] = L"";
    GetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", rootBuffer, MAX_PATH * 2);
    std::vector<std::wstring> pending{L""};
    while (!pending.empty()) {
        const std::wstring relative = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((std::wstring(rootBuffer) + relative + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = relative + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                lines.push_back(path + L"\\");
                pending.push_back(path);
            } else {
                lines.push_back(path + L"\t" + Widen(FileDigest(std::wstring(rootBuffer) + path)));
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    std::sort(lines.begin(), lines.end());
    std::ofstream out(m_tree.c_str(), std::ios::app | std::ios::binary);
    out << "--\n";
    for (const std::wstring& line : lines)
        out << Narrow(line) << "\n";
}

// Each line splits at its first space into a word and the rest as the argument. Empty lines and
// lines starting with "#" are skipped. An unknown word sets exit code 2 and ends the script. The
// frame is destroyed at the end, which quits the message loop.
void Explorer::RunScript() {
    // Words that map straight to a command id; their argument goes along to Command.
    struct Named {
        const wchar_t* word;
        UINT id;
    } static const commands[] = {{L"up", IDC_UP},          {L"copy", IDC_COPY},     {L"cut", IDC_CUT},
                                 {L"paste", IDC_PASTE},    {L"delete", IDC_DELETE}, {L"rename", IDC_RENAME},
                                 {L"mkdir", IDC_NEWFOLDER}};
    for (const std::wstring& line : m_script) {
        const size_t space = line.find(L' ');
        const std::wstring word = line.substr(0, space);
        const std::wstring argument = space == std::wstring::npos ? L"" : line.substr(space + 1);
        bool known = true;
        if (word.empty() || word[0] == L'#') continue;
        if (word == L"open") {
            // The named row is selected before IDC_OPEN reads the selection. A name that is not
            // found sets exit code 1.
            if (Select(argument) >= 0)
                Command(IDC_OPEN);
            else
                m_exitCode = 1;
        } else if (word == L"go") {
            PIDL folder = nullptr;
            if (argument == L"\\")
                VShellGetSpecialFolderLocation(m_frame, 0, &folder);
            else
                VShellCreateFilePidl(argument.c_str(), &folder);
            if (!folder || !Navigate(folder, true)) m_exitCode = 1;
        } else if (word == L"select") {
            if (Select(argument) < 0) m_exitCode = 1;
        } else if (word == L"sort") {
            // An order that matches none of the four names does nothing.
            const wchar_t* orders[4] = {L"name", L"size", L"date", L"type"};
            for (int i = 0; i < 4; ++i)
                if (argument == orders[i]) Command(IDC_SORT_NAME + i);
        } else if (word == L"view") {
            const wchar_t* modes[4] = {L"details", L"icons", L"small", L"thumbnails"};
            for (int i = 0; i < 4; ++i)
                if (argument == modes[i]) Command(IDC_VIEW_DETAILS + i);
        } else if (word == L"filter") {
            // The argument's text is passed by pointer, which stays valid because SendMessageW
            // returns only after the list has used it.
            SendMessageW(m_list, kMsgSetFilter, reinterpret_cast<WPARAM>(argument.c_str()), 0);
        } else if (word == L"shot") {
            Shot(argument);
        } else if (word == L"menu") {
            // The menu is modal: a timer takes the picture from inside it and closes it.
            m_menuShot = argument;
            // The timer is set before the key press opens the menu, because the menu's modal loop
            // runs until EndMenu. The timer fires inside that loop after 300 ms.
            SetTimer(m_frame, kMenuShotTimer, 300, nullptr);
            platform::PressSoftKey(m_bar, 1);
        } else if (word == L"tree") {
            WriteTree();
        } else if (word == L"until") {
            // Real input reaches the windows meanwhile: the soft keys, taps and menus work as usual.
            const DWORD until = GetTickCount() + 60000;
            MSG message;
            while (GetFileAttributesW(argument.c_str()) == INVALID_FILE_ATTRIBUTES &&
                   static_cast<LONG>(until - GetTickCount()) > 0) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                // Sleeps up to 20 ms but wakes early when input arrives.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
            if (GetFileAttributesW(argument.c_str()) == INVALID_FILE_ATTRIBUTES) m_exitCode = 1;
        } else if (word == L"wait") {
            // _wtoi reads the milliseconds, and text without digits gives 0, which waits not at
            // all.
            const DWORD until = GetTickCount() + static_cast<DWORD>(_wtoi(argument.c_str()));
            MSG message;
            while (static_cast<LONG>(until - GetTickCount()) > 0) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&message);
                Sleep(10);
            }
        } else {
            known = false;
            for (const Named& command : commands)
                if (word == command.word) {
                    Command(command.id, argument);
                    known = true;
                }
        }
        if (!known) {
            m_exitCode = 2;
            break;
        }
        // Let the views catch up with the change notifications before the next step.
        MSG message;
        // Notices posted by the command are handled here. A refresh that is still waiting runs
        // now, so the next line sees the new listing.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (m_refreshPosted) Refresh();
        UpdateWindow(m_frame);
    }
    // Closes the tree file's record with the run's exit code.
    if (!m_tree.empty()) {
        std::ofstream out(m_tree.c_str(), std::ios::app | std::ios::binary);
        out << "== exit " << m_exitCode << "\n";
    }
    DestroyWindow(m_frame);
}

// WM_NCCREATE carries the pointer given to CreateWindowExW. It is stored in the window and m_frame
// is set early, so Handle can use the frame before CreateWindowExW returns. Messages before it go
// to DefWindowProcW.
LRESULT CALLBACK Explorer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Explorer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_frame = window;
    }
    auto* self = reinterpret_cast<Explorer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Explorer::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        // Menu items and soft keys both arrive as command ids in the low word.
        Command(LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        PrepareMenu(reinterpret_cast<HMENU>(wParam));
        return 0;
    // Set by a script's "menu" line. It fires inside the open menu, pictures it, then closes it.
    case WM_TIMER:
        if (wParam == kMenuShotTimer) {
            KillTimer(m_frame, kMenuShotTimer);
            Shot(m_menuShot);
            EndMenu();
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_BACK) Up();
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        // The view gets first chance at every notification; only what it leaves comes to the host.
        if (m_view && m_view->OnNotify(m_frame, header, &result)) return result;
        const int code = static_cast<int>(header->code);
        if (code == kNotifyOpen) {
            // The row's item comes in lParam and belongs to the view, so a copy is navigated to.
            PIDL item = reinterpret_cast<PIDL>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
            if (OpensAsFolder(item)) Navigate(CopyOf(item), true);
            return 0;
        }
        if (code == kNotifyContextMenu) {
            ContextMenu(reinterpret_cast<NMLISTVIEW*>(header)->ptAction);
            return 0;
        }
        return 0;
    }
    case WM_SHELL_GETCONFIRMSETTINGS:
        // A scripted run answers the questions itself; otherwise the shell shows its dialogs.
        if (!m_script.empty()) return 0;
        // When lParam is given, the settings' size is written there, and the settings are returned
        // by address.
        if (lParam) *reinterpret_cast<uint32_t*>(lParam) = sizeof(m_settings);
        return reinterpret_cast<LRESULT>(&m_settings);
    case WM_SHELL_CONFIRM:
        // Returns 1 in a scripted run and 0 otherwise.
        return m_script.empty() ? 0 : 1;
    case WM_SHELL_NOTIFY:
        // Only the first notice of a burst posts kMsgRefresh; later ones wait until Refresh clears
        // the flag.
        if (!m_refreshPosted) {
            m_refreshPosted = true;
            PostMessageW(m_frame, kMsgRefresh, 0, 0);
        }
        return 0;
    case WM_SHELL_REPORTERROR:
        // A scripted run counts the error as a failure and answers it itself: IDYES when the
        // report asks a question, IDOK otherwise.
        if (!m_script.empty()) {
            m_exitCode = 1;
            const auto* report = reinterpret_cast<const ErrorReport*>(lParam);
            return report && report->ask ? IDYES : IDOK;
        }
        return 0;
    case kMsgRefresh:
        // Skipped while an operation runs. The flag stays set until the Refresh that follows the
        // operation clears it.
        if (m_refreshPosted && !m_busy) Refresh();
        return 0;
    case kMsgRunScript:
        RunScript();
        return 0;
    // The view goes and its pointers are cleared before quitting, so later messages do not reach a
    // list that no longer exists.
    case WM_DESTROY:
        if (m_view) m_view->Destroy();
        m_view = nullptr;
        m_list = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(m_frame, message, wParam, lParam);
    }
}

} // namespace

// --lang reads its value in hex: 0409 selects the English strings and menus, and any other value
// the other set. Any argument that is not an option, or an option without a value, becomes the
// start path. Start failing returns 3.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool english = false;
    std::wstring start = L"\\My Documents", shots, tree;
    std::vector<std::wstring> script;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        const bool hasValue = i + 1 < count;
        if (argument == L"--lang" && hasValue) {
            english = wcstoul(arguments[++i], nullptr, 16) == 0x409;
        } else if (argument == L"--script" && hasValue) {
            std::ifstream in(arguments[++i], std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                // Lines written with CR LF endings lose the CR.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                script.push_back(Widen(line));
            }
            // A script file with no lines still gets one comment line, so the run stays scripted
            // and exits by itself.
            if (script.empty()) script.push_back(L"#");
        } else if (argument == L"--shots" && hasValue) {
            shots = arguments[++i];
        } else if (argument == L"--tree" && hasValue) {
            tree = arguments[++i];
        } else {
            start = argument;
        }
    }
    LocalFree(arguments);
    Explorer explorer(english, std::move(script), std::move(shots), std::move(tree));
    if (!explorer.Start(start)) return 3;
    return explorer.Run();
}
