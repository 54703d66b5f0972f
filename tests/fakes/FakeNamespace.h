// An in-memory namespace for tests: a tree of folders and files behind the folder contract, with
// failure injection (errors on any slot, short reads and writes, a disk that fills up, read-only
// and ROM attributes). Items are made with the shell's allocator and arrays, as an extension's are.
#pragma once

#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

struct Node {
    std::wstring name;
    bool folder = false;
    uint32_t attributes = 0;
    FILETIME writeTime{};
    std::string content;
    uint64_t reportedSize = 0; // non-zero: the size the namespace reports instead (large files)
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;

    Node* Child(const std::wstring& childName) const;
    uint64_t Size() const { return reportedSize ? reportedSize : content.size(); }
};

// Slots that can be made to fail (ShellFolder slots by name, plus the handler's CreateFolder).
enum class Slot { CreateFolderObject, BeginEnum, Next, CountItems, OpenRead, OpenWrite, CloseStream, FinishWrite,
                  MakeFolder, Delete, Read, Write, Seek };

struct Failures {
    std::map<Slot, uint32_t> errors;    // slot → code it returns (HRESULT or Windows error)
    uint32_t readChunk = 0;             // > 0: a Read returns at most this many bytes
    uint32_t writeChunk = 0;            // > 0: a Write takes at most this many bytes
    int64_t diskSpace = -1;             // >= 0: bytes that can still be written before error 112
    int failNextAfter = -1;             // >= 0: Next fails after this many items
    uint32_t endTransfer = 0;           // non-zero: EndTransfer answers this (the batch was not kept)
    // Errors of one item: path (as PathOf gives it, the written file's for OpenWrite) → slot → code.
    std::map<std::wstring, std::map<Slot, uint32_t>> pathErrors;
};

class FakeNamespace;

// The item record: the common header, then the size, time and name of the node.
struct FakeItem {
    ItemHeader header;
    uint32_t size;
    FILETIME writeTime;
    wchar_t name[1];
};

class FakeNamespace : public ItemHandler {
public:
    // `type` is the namespace type in the kind word (0x70 unless a test needs another one).
    explicit FakeNamespace(uint16_t type = 0x70);
    ~FakeNamespace();

    Node* Root() { return m_root.get(); }
    // Adds a folder or file at a path like "\a\b.txt", creating missing folders.
    Node* AddFolder(const std::wstring& path);
    Node* AddFile(const std::wstring& path, const std::string& content, uint32_t attributes = 0);
    Node* Find(const std::wstring& path) const;
    Failures& Fail() { return m_failures; }

    // A heap item for the node at `path` (absolute, full path as name); free with FreeItem.
    PIDL MakeItem(const std::wstring& path);
    static void FreeItem(PIDL item);
    std::wstring PathOf(PIDL item) const;

    int ReleaseCalls() const { return m_releaseCalls; }
    // The transfer slots as they were called, e.g. "OpenRead \a\b.txt", "CreateFolder \d\x",
    // "Delete \a", "BeginTransfer", "EndTransfer 0", "FinishWrite \d\x\b.txt".
    std::vector<std::wstring> calls;
    int LiveFolders() const { return m_liveFolders; }
    int LiveStreams() const { return m_liveStreams; }

    // ItemHandler
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override;
    HRESULT GetIcon(PIDL item, uint32_t flags, int32_t* icon) override;
    HRESULT ParseDisplayName(const wchar_t* path, void* reserved, PIDL* item, uint32_t* attributes) override;
    HRESULT MakeAbsolute(PIDL item, PIDL* absolute) override;
    HRESULT SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) override;
    HRESULT Reserved() override { return E_FAIL; }
    int32_t CompareItems(uint32_t key, PIDL a, PIDL b) override;
    HRESULT GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) override;
    HRESULT GetUIObject(HWND owner, uint32_t count, const PIDL* items, const GUID* id, uint32_t* flags,
                        void** object) override;
    const wchar_t* GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) override;
    HRESULT Release() override;

private:
    friend class FakeFolder;
    friend class FakeStream;
    PIDL NewItem(const Node* node, const std::wstring& name, PIDL parent, bool absolute, DynPidlArray* array);
    uint32_t Failure(Slot slot) const;
    uint32_t Failure(Slot slot, const std::wstring& path) const;

    std::unique_ptr<Node> m_root;
    Failures m_failures;
    uint16_t m_type;
    int m_releaseCalls = 0;
    int m_liveFolders = 0;
    int m_liveStreams = 0;
};

} // namespace fake
