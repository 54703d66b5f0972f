// One ZIP file as a small file system. ZipArchive reads the archive's central directory into a
// sorted table of entries, answers lookups and folder enumerations, creates entries by streaming
// their data into the archive, deletes and renames entries, and makes every change durable by
// writing a new archive into a temporary file beside the old one and replacing the old one with it
// in one step at commit.
//
// It offers the FileDriver table for the entries and reaches the archive file only through its
// parent driver (normally a PlainFileDriver), which must outlive it. Entry paths are UTF-16 with
// backslashes, relative to the archive's root; "" is the root. One thread at a time.
//
// Every entry's EntryInfo id is an ordinal unique among the entries of the table and kept for as
// long as the archive stays mounted: through commits, renames and discarded updates. A new mount
// numbers the entries afresh.
//
// An update that only adds entries is committed in place when the parent driver's streams can be
// cut and flushed (ResizableStream.h): the new entries and a new directory are written over the old
// directory, under the protection of an undo record (UndoRecord.h). Mount first applies what such
// a commit of an ended process left behind, so that the archive is the old one or the new one,
// never a mixture.
//
// Updates nest: only the outermost BeginUpdate/CommitUpdate pair does work. Creating an entry,
// Delete and Rename each run inside an update of their own unless the caller holds one open. A step
// that fails marks the open update failed; its outermost commit then discards every change of the
// update and the table is read again from the unchanged archive.
#pragma once

#include "archive/BufferedStream.h"
#include "archive/DriverStream.h"
#include "archive/EntryTable.h"
#include "archive/FileDriver.h"
#include "archive/RenameWithRetry.h"

#include <memory>
#include <string>
#include <vector>

namespace zip {

class EntryStream;
struct EntryReadPlan;

// The points of a commit in place, in order, at which crash tests end the process.
enum class CommitStep {
    UndoCreated,       // the undo record exists, empty
    UndoPartlyWritten, // its header is written, the old tail not yet
    UndoWritten,       // the record is whole and flushed; the archive is not touched yet
    AppendPartlyDone,  // part of the new entries' bytes is in the archive
    TailWritten,       // the new directory and end records are written, not yet cut and flushed
    BeforeUndoDelete,  // the new archive is on the disk, the record still there
    UndoDeleted,       // done
};
typedef void (*CommitStepHook)(CommitStep step, void* data);

class ZipArchive final : public FileDriver {
  public:
    // `path` is the archive file as the parent driver names it.
    ZipArchive(const wchar_t* path, FileDriver* parent);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive file and reads its directory (64-bit records included); a file of 0 bytes
    // is an empty archive. An append in place that an ended process left unfinished is undone
    // first (UndoRecord.h); 32 while another process appends to the archive. A failure leaves the
    // archive unmounted. Mounting a mounted archive does nothing.
    Status Mount() override;
    // As Mount, but a missing file (2) makes a new, empty archive instead: the file is made by the
    // first commit that succeeds, and nothing is left behind when no commit does.
    Status MountOrCreate();
    // Enumerates the direct children of a folder ("" for the root); kFindFoldersOnly skips files.
    // A find survives changes of the table: it goes on after the last name it returned.
    Status FindFirst(const wchar_t* folder, uint32_t flags, FindHandle** handle) override;
    // ZIP_E_NO_MORE at the end; 122 when `capacity` cannot hold the name.
    Status FindNext(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info) override;
    Status FindClose(FindHandle* handle) override;
    Status Reserved() override { return kErrNotSupported; }
    // Reading (no kOpenCreateNew): the entry must exist; a trailing backslash or info attributes
    // with 0x10 ask for a folder, info attributes without it for a file. `info` receives the entry's
    // info; with `stream` null nothing else happens. kOpenWrite fails with ZIP_E_NOT_SUPPORTED.
    // Creating (kOpenCreateNew): `info` gives attributes (0x10 makes a folder) and DOS time; 80
    // with the existing entry's info when the name is taken (unless kOpenReplace asks to replace a
    // file, which then happens when the new entry is finished); 3 when its folder does not exist;
    // 123 for a name that is not a safe Win32 path (see NameCodec.h). `info`'s size (kInfoSizes),
    // when given, is what the caller expects to write: an entry expected below 4 GiB gets no room
    // for 64-bit sizes in its local header and fails with 223 at CloseStream should it reach 4 GiB
    // after all. A file's data is written through `stream` and the entry is finished by
    // CloseStream; with `stream` null a folder (or an empty file) is finished at once. The CRC is always computed
    // (kOpenNoCrc is ignored). Passwords go into WinZip AES entries as UTF-8, into traditional
    // ones in the archive's code page when it has every character, else as UTF-8; reading tries
    // the code page's form and then UTF-8.
    Status Open(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                ByteStream** stream) override;
    // Finishes the entry of a stream from Open and frees the stream. For a written entry this
    // commits the entry's update; for a read entry it reports a size, CRC or authentication
    // mismatch once all data was read.
    Status CloseStream(ByteStream* stream) override;
    // Closes a stream without finishing its entry: a written entry is dropped from the table (its
    // bytes stay unreferenced in the update's file) and the rest of the update goes on; a read
    // stream is simply closed.
    Status AbortStream(ByteStream* stream);
    Status GetInfo(const wchar_t* path, ByteStream* stream, EntryInfo* info) override;
    Status SetInfo(const wchar_t*, const EntryInfo*) override { return ZIP_E_NOT_SUPPORTED; }
    // A folder must be empty (145). A path with a trailing backslash names a folder only
    // (ZIP_E_KIND_MISMATCH for a file), for Rename too.
    Status Delete(const wchar_t* path) override;
    // `newName` is the new last component; a folder's whole subtree moves with it.
    Status Rename(const wchar_t* path, const wchar_t* newName, uint32_t flags) override;
    // Drops one mount; the last one frees the table and closes the archive file.
    Status Release() override;
    // Discards an open update, then drops the mount.
    Status Close() override;

    // Makes the update's temporary file beside the archive (TemporaryName.h), first deleting what
    // ended processes left there (LeftoverSweep.h): 206 when its path would be longer than 259
    // characters, 123 when no free name was found.
    Status BeginUpdate();
    // `ok` false discards the update (at any level). The outermost commit writes the new archive,
    // calling `progress` with 0..100 (a negative answer stops with ZIP_E_ABORTED) and -1 at the end,
    // and replaces the archive file, or, for an update that only added entries, appends to it in
    // place; on any failure the old file stays (or its old tail is put back) and the temporary
    // file is deleted. ZIP_E_UPDATE_FAILED when `ok` was true but a step of the update had failed.
    // kOk means the new file is in place. If it cannot be opened and read again afterwards, the
    // archive is left unmounted (IsMounted() false, every mount dropped): Mount it again to go on.
    // Data in front of the first entry (a self-extractor's stub) is kept, and the new offsets
    // count it.
    Status CommitUpdate(bool ok, ProgressCallback progress, void* data);

    // Code page of names without the UTF-8 flag (except valid UTF-8 from Unix hosts and Unicode path
    // blocks, see NameCodec.h): kCodePageOem (default), kCodePageAnsi or kCodePageUtf8. Takes effect
    // at the next reading of the directory.
    void SetCodePage(uint32_t codePage) { m_codePage = codePage; }
    uint32_t CodePage() const { return m_codePage; }
    // New encrypted entries use WinZip AES when set (it is set by reading an archive that holds
    // AES entries), the traditional cipher otherwise.
    void SetAesFlag(bool aes) { m_aes = aes; }
    bool AesFlag() const { return m_aes; }
    // Key strength of new AES entries: 1 (128-bit, the default), 2 or 3.
    void SetAesStrength(int strength) { m_aesStrength = strength >= 1 && strength <= 3 ? strength : 1; }
    // 0 stores new entries, 1 to 9 deflates them.
    void SetCompressionLevel(int level) { m_level = level < 0 ? 0 : (level > 9 ? 9 : level); }
    // How long a commit waits for another program to let go of the archive file (RenameWithRetry.h).
    void SetReplaceRetry(const RetryPolicy& policy) { m_replaceRetry = policy; }
    // Called at each CommitStep of a commit in place (tests).
    void SetCommitStepHook(CommitStepHook hook, void* data) {
        m_stepHook = hook;
        m_stepData = data;
    }

    bool IsMounted() const { return m_mountCount > 0; }
    bool InUpdate() const { return m_updateDepth > 0; }
    const std::wstring& Path() const { return m_path; }
    const std::vector<uint8_t>& Comment() const { return m_comment; }
    size_t EntryCount() const { return m_table.Size(); }

  private:
    // The operations proper; the public ones run them so that no exception leaves the table.
    Status MountImpl(bool create);
    Status FindFirstImpl(const wchar_t* folder, uint32_t flags, FindHandle** handle);
    Status FindNextImpl(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info);
    Status OpenImpl(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                    ByteStream** stream);
    Status CloseStreamImpl(ByteStream* stream);
    Status AbortStreamImpl(ByteStream* stream);
    Status GetInfoImpl(const wchar_t* path, ByteStream* stream, EntryInfo* info);
    Status DeleteImpl(const wchar_t* path);
    Status RenameImpl(const wchar_t* path, const wchar_t* newName, uint32_t flags);
    Status CloseImpl();
    Status BeginUpdateImpl();
    Status CommitUpdateImpl(bool ok, ProgressCallback progress, void* data);

    // `unchanged`: the file is the one the table was read from (see EntryTable::InheritIds).
    Status LoadDirectory(bool unchanged = false);
    Status OpenSource();
    void CloseSource();
    void Unload();
    void Unmount();
    Status FindEntry(std::wstring_view path, size_t* index) const;
    void DetachReaders();
    void FillInfo(const ZipEntry& entry, EntryInfo* info);
    Status OpenExisting(std::wstring_view path, uint32_t access, EntryInfo* info, const wchar_t* password,
                        ByteStream** stream);
    Status CreateEntry(std::wstring_view path, uint32_t access, EntryInfo* info, const wchar_t* password,
                       ByteStream** stream);
    Status WriteLocalHeader(ZipEntry& entry, const std::string& name);
    Status BeginReadWithPassword(EntryStream& opened, const EntryReadPlan& plan, const wchar_t* password);
    Status TakeStream(bool write, bool deflated, std::unique_ptr<EntryStream>* stream);
    void ReturnStream(std::unique_ptr<EntryStream> stream, bool ok);
    Status FinishWrittenEntry(EntryStream& stream);
    Status CreateTemporaryFile();
    Status CopyPrefix();
    void DropTemporaryFile();
    Status Discard();
    Status ReplaceArchive();
    // The commit in place (InPlaceCommit.cpp). `done` false: nothing was touched and the update
    // is to be committed by a rewrite.
    bool AddsOnly() const;
    Status AppendInPlace(ProgressCallback progress, void* data, bool* done);
    Status WriteAppendedTail(ByteStream& record, int64_t recordTail, int64_t newBytesEnd, uint8_t* buffer,
                             uint32_t bufferSize, ProgressCallback progress, void* data, int64_t* newEnd);
    void Step(CommitStep step) {
        if (m_stepHook) m_stepHook(step, m_stepData);
    }

    std::wstring m_path;
    std::wstring m_tempPath;
    FileDriver* m_parent;
    DriverStream m_source;
    int64_t m_sourceSize = 0;
    int64_t m_prefixLength = 0; // bytes in front of the first entry, kept by a rewrite
    int64_t m_directoryStart = 0;
    DriverStream m_tempFile;
    std::unique_ptr<BufferedStream> m_output;
    int m_mountCount = 0;
    int m_updateDepth = 0;
    bool m_updateFailed = false;
    // The entries the outermost update began with: their count and the sum of their ids.
    size_t m_updateBaseCount = 0;
    uint64_t m_updateBaseIds = 0;
    CommitStepHook m_stepHook = nullptr;
    void* m_stepData = nullptr;
    // The entry being written: held outside the table until it is finished, so that an entry it
    // replaces stays readable and an aborted one leaves no trace in the table.
    EntryPtr m_held;
    ZipEntry* m_writing = nullptr; // m_held while a file is written
    bool m_replacing = false;
    EntryStream* m_writeStream = nullptr;
    bool m_aes = false;
    int m_aesStrength = 1;
    int m_level = 5;
    RetryPolicy m_replaceRetry;
    uint32_t m_newestTime = 0;
    uint32_t m_codePage;
    int64_t m_offsetDelta = 0;
    std::vector<uint8_t> m_comment;
    EntryTable m_table;
    std::unique_ptr<EntryStream> m_cachedStream;
    std::vector<std::unique_ptr<EntryStream>> m_openStreams;
};

} // namespace zip
