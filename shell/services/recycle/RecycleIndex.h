// One open of a bin's index "~Recycle.rrb", for one operation on one bin.
//
// The file stays open without sharing for the object's lifetime, so that two operations on a bin
// exclude each other: the second finds the index locked (it may wait a moment for the first to end)
// and must then leave the bin as it is: nothing goes into a bin or out of it unrecorded. Everything is
// read once, checked (IndexFormat.h) and served from memory. An add appends the path, writes the
// slot and then the header, and flushes, so that an add cut short leaves the old index whole.
// Removing, growing and converting write the complete new index as the working copy
// "~Recycle.rrb2" and put it in the index's place in one step (MoveFileEx replacing), then open and
// check it again; when anything fails on the way the old index stays as it was.
//
// An index whose bytes fail the checks is never believed and never deleted: it is set aside into
// the bin's hidden folder "~Recycle.bad" as "~Recycle.rrb" ("~Recycle2.rrb" to "~Recycle9.rrb"
// beside earlier ones; when all are taken it stays where it is and the bin goes on without an
// index), and with `create` a new index is started.
#pragma once

#include "IndexFormat.h"
#include "handles/UniqueHandle.h"

#include <string>

namespace shell {

// How long an operation waits for a bin's index that another one holds (each holds it for one
// file's move, restore or trim) before it gives up on the file.
constexpr DWORD kIndexWaitMs = 1000;

class RecycleIndex {
  public:
    enum class Opened {
        New,       // there was none (or a damaged one was set aside): a new empty index
        Existing,  // read and checked
        Converted, // an older-format index, now written in the current format
        SetAside,  // a damaged index was set aside; valid only when `create` made a new one
        Missing,   // there is none and `create` was not given
        Locked,    // another operation holds it
        Failed,    // it could not be read, converted or made
    };

    // `binFolder` is the bin's device path; the folder must exist for a new index to be made. An
    // index another operation holds is tried again for up to `waitMs` milliseconds.
    RecycleIndex(std::wstring binFolder, bool create, DWORD waitMs = 0);
    RecycleIndex(const RecycleIndex&) = delete;
    RecycleIndex& operator=(const RecycleIndex&) = delete;

    bool IsValid() const { return m_file.IsValid(); }
    Opened How() const { return m_how; }
    const std::wstring& BinFolder() const { return m_bin; }
    const IndexModel& Model() const { return m_model; }
    uint32_t Count() const { return static_cast<uint32_t>(m_model.entries.size()); }
    // What the check found wrong with an index that was set aside ("" otherwise).
    const char* Problem() const { return m_problem; }

    // Records a file moved into the bin: its size (below 4 GB), where it was (a path of at most
    // kMaxOriginalPath characters) and its name in the bin (empty: the path's last component). False
    // when it could not be recorded; the index is then as before.
    bool AddEntry(uint64_t size, const std::wstring& originalPath, const std::wstring& nameInBin = {});
    // The original path and size of entry `index`; false past the last entry.
    bool GetEntry(uint32_t index, std::wstring* originalPath, uint32_t* size) const;
    // The newest entry of the file named `name` in the bin (compared as the file system compares
    // names), with its original path; -1 when there is none.
    int FindEntry(std::wstring_view name, std::wstring* originalPath) const;
    // Forgets entries first..last (first <= last < Count()). False when nothing changed.
    bool RemoveEntries(uint32_t first, uint32_t last);
    // Forgets every entry of the file named `name` in the bin (called once a file has taken that
    // name, which only a free name can: what the entries recorded is no longer there).
    bool RemoveEntriesNamed(std::wstring_view name);
    // Deletes the oldest recycled files until the bin holds no more than `limit` bytes, and forgets
    // them. A file that cannot be deleted keeps its entry.
    bool Trim(uint64_t limit);

  private:
    std::wstring IndexPath() const;
    std::wstring WorkingCopyPath() const;
    bool OpenExisting();
    bool CreateNew();
    enum class Loaded { Unreadable, Current, Old, Damaged };
    // Reads the open file and checks it; the model is kept when it can be trusted.
    Loaded Load();
    bool SetAside();
    // Puts an index written from `model` in place of the open one and opens that.
    bool Rewrite(const IndexModel& model);
    bool RemoveWhere(const std::vector<bool>& drop);

    std::wstring m_bin;
    platform::UniqueFile m_file;
    Opened m_how = Opened::Failed;
    IndexModel m_model;
    uint64_t m_fileBytes = 0; // where the next path goes
    const char* m_problem = "";
};

// Where the `n`th index set aside in a bin is kept (n from 1 to 9).
std::wstring SetAsidePath(const std::wstring& binFolder, int n);

// The name the entry's file has in the bin: its stored name, else the last component of its path.
// Not yet checked: see UsableBinName.
std::wstring_view NameInBin(const IndexEntry& entry);

} // namespace shell
