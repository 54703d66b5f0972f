// The list-view object: a touch list control (its hook sees every message and notification first)
// bound to the items of one folder (ListModel), with the images of the items, thumbnails made in the
// background by a loader thread, and the messages a host sends it.
//
// Threads: everything runs on the control's thread except the loader, which takes the model's lock
// to read an item and to store its thumbnail, and decodes without it. A change of the items bumps
// m_version under the lock, so a thumbnail decoded for an item that has since moved or gone is
// thrown away. Destroy stops and joins the loader before anything is freed.
#pragma once

#include "ListImages.h"
#include "ListModel.h"
#include "list/TouchListProtocol.h"
#include "thumbs/ThumbnailSource.h"
#include "vshell/ListView.h"

#include "WorkerThread.h"

#include <windows.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class PrivateHeap;

namespace shell {

class StandardMemoryManager;

// Private messages the loader posts to the control's window.
constexpr UINT kMsgThumbnailReady = WM_APP + 0x301; // wParam visible index, lParam the items' version
constexpr UINT kMsgReadItemBytes = WM_APP + 0x302;  // the loader wants the bytes of an item of another namespace

class ListView final : public ShellListView, public TouchListHook {
  public:
    ListView();

    // ShellListView
    PIDL GetItem(int index) override;
    HWND Create(DWORD style, const RECT* rect, HWND parent, UINT id) override;
    HWND ReplaceControl(HWND existing) override;
    BOOL SetColumn(int index, int kind, const wchar_t* title, int format, int width) override;
    int Browse(PIDL folder, uint32_t flags, int sortKind, const void* filter, void* userData) override;
    BOOL OnNotify(HWND owner, NMHDR* header, LRESULT* result) override;
    void Destroy() override;

    // TouchListHook
    bool HookMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool HookNotify(NMHDR& header, LRESULT* result) override;
    void HookDetached() override;

    ListModel& Model() { return m_model; }
    // Bytes of thumbnails held (tests).
    size_t ThumbnailBytes();
    int ThumbnailCount();

  private:
    class Loader;
    struct Thumbnail {
        PIDL item = nullptr;
        BitmapSurface surface{};
        HBITMAP picture = nullptr; // drawn by the control; owned here unless it is the surface's own
        DWORD loaded = 0;
        size_t bytes = 0;
    };

    ~ListView();
    HWND Make(DWORD style, DWORD exStyle, const RECT& rect, HWND parent, UINT id, HWND after);
    void Release(); // the window is gone: stop the loader, free items and caches

    // Notifications
    bool OnGetItem(TouchListItemInfo& info);
    LRESULT ForwardToOwner(NMHDR& header, int code);
    int ColumnKind(int column) const;

    // Messages
    LRESULT OnDeleteItem(int index, const wchar_t* path);
    void OnSortChanged(PIDL keepSelected);
    void AfterItemsChanged(bool keepTop);
    void SetSortMarks();
    void CheckAll(bool check);
    int NextChecked(int after);
    void InvertSelection();
    bool IsCheckMode() const;
    std::vector<int> ChosenItems();
    PIDL SelectedItem();
    void SelectIndex(int index);
    void Repaint(int index);

    // Images and thumbnails
    int ImageOf(PIDL item, HBITMAP* thumbnail);
    int OverrideImage(PIDL item);
    void SyncThumbnailMode();
    void DropThumbnails();
    void FreeThumbnail(Thumbnail& thumbnail);
    void RequestLoad();
    void LoaderRun(LONG generation);
    bool EvictLocked(size_t bytesWanted, int first, int last);
    void OnThumbnailReady(int index, LONG version);
    void FreeGraveyard();
    // Under the lock: the item's thumbnail leaves the cache (freed later on the window thread).
    void ForgetThumbnailLocked(PIDL item);
    bool FetchBytes(PIDL item, LONG version, LONG generation, std::string* bytes);
    void OnReadItemBytes();

    HWND m_window = nullptr;
    HWND m_parent = nullptr;
    UINT m_id = 0;
    ListModel m_model;
    ListImages m_images;
    int m_columnKinds[5] = {static_cast<int>(kShowFileName), static_cast<int>(kShowSize), 0, 0, 0};
    int m_columnFormats[5] = {};
    ListIconOverrides* m_overrides = nullptr;
    WPARAM m_marker = 0;
    bool m_scrolling = false;
    bool m_destroyed = false;

    // Thumbnails: guarded by the model's lock, except the source's setup (window thread, loader stopped).
    bool m_thumbMode = false;
    bool m_fit = false;
    PrivateHeap* m_heap = nullptr;
    std::unique_ptr<StandardMemoryManager> m_memory;
    std::unique_ptr<ThumbnailSource> m_source;
    std::vector<Thumbnail> m_thumbnails;
    std::unordered_map<PIDL, size_t> m_thumbnailOf;
    std::vector<size_t> m_freeSlots;    // entries of m_thumbnails that hold nothing
    std::vector<Thumbnail> m_graveyard; // evicted by the loader, freed on the window thread
    size_t m_thumbnailBytes = 0;

    // The loader: what to load, and when to stop.
    std::unique_ptr<Loader> m_loader;
    volatile LONG m_generation = 0;
    volatile LONG m_version = 0;
    int m_loadFirst = 0, m_loadLast = -1;
    bool m_loadPosted = false; // a load request waits in the window's queue

    // An item of another namespace (an archive, a server) is read on the window thread, where its
    // namespace lives; the loader waits for the bytes and decodes them. Guarded by the model's lock.
    struct ByteRequest {
        PIDL item = nullptr;
        LONG version = 0;
        std::string bytes;
        bool answered = false;
    };
    ByteRequest m_request;
    HANDLE m_requestDone = nullptr;
};

} // namespace shell
