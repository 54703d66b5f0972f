// A FileDriver over files held in memory, with failure injection: the parent of archives under test.
#pragma once

#include "archive/FileDriver.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ziptest {

typedef std::vector<uint8_t> Bytes;

class MemoryDriver final : public zip::FileDriver {
  public:
    // Files by path (case-sensitive). Looked up without allocating, so that a test that makes
    // allocations fail reaches only the code under test.
    std::map<std::wstring, std::shared_ptr<Bytes>, std::less<>> files;

    // Files by path with a last-write time (DOS form); GetInfo reports no time for the others.
    std::map<std::wstring, uint32_t, std::less<>> times;

    // Failure injection. Writes fail with 112 (disk full) once this many bytes went out in total.
    int64_t writeBudget = -1;
    // A disk of this many bytes: a write that would make the files larger in total fails with 112
    // (disk full); making a file shorter gives the room back.
    int64_t capacity = -1;
    int64_t UsedBytes() const {
        int64_t used = 0;
        for (const auto& file : files)
            used += static_cast<int64_t>(file.second->size());
        return used;
    }
    // The replacement of the archive by the temporary file (a rename with kRenameReplace, or of a
    // new archive) fails with this status when not 0: `replaceFailures` times, or always when -1.
    zip::Status failReplace = 0;
    int replaceFailures = -1;
    // Creating a file fails with this status when not 0: `createFailures` times, or always when
    // -1. The paths it was refused for are kept in `refusedCreates`.
    zip::Status failCreate = 0;
    int createFailures = -1;
    std::vector<std::wstring> refusedCreates;
    // Opening an existing file fails with this status when not 0.
    zip::Status failOpenExisting = 0;
    // Opening one existing file fails with the status once the given number of opens of it passed
    // (another program that takes the file meanwhile).
    std::map<std::wstring, std::pair<int, zip::Status>, std::less<>> failOpensOf;
    // Deleting a file fails with this status when not 0.
    zip::Status failDelete = 0;
    // Streams can set their file's length (a commit in place needs it), unless this is false; when
    // they can, SetLength and Flush fail with these statuses when not 0.
    bool canResize = true;
    zip::Status failResize = 0;
    zip::Status failFlush = 0;
    int flushesToPass = 0; // flushes that still succeed before failFlush applies
    // Counts, for tests that check what happened.
    int openStreams = 0;
    int replacements = 0;
    int renameAttempts = 0;
    int finds = 0; // FindFirst calls

    void Put(const std::wstring& path, const Bytes& content) {
        files[path] = std::make_shared<Bytes>(content);
    }
    void Put(const std::wstring& path, const std::string& content) {
        Put(path, Bytes(content.begin(), content.end()));
    }
    Bytes Get(const std::wstring& path) const;
    bool Has(const std::wstring& path) const { return files.count(path) != 0; }
    // Paths of files whose name starts with `prefix`.
    std::vector<std::wstring> Matching(const std::wstring& prefix) const;

    zip::Status Mount() override { return 0; }
    // The files directly in `folder` ("\\dir\\" or "\\dir"), as they were at FindFirst; there are
    // no folders.
    zip::Status FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** handle) override;
    zip::Status FindNext(zip::FindHandle* handle, wchar_t* name, uint32_t capacity,
                         zip::EntryInfo* info) override;
    zip::Status FindClose(zip::FindHandle* handle) override;
    zip::Status Reserved() override { return 0; }
    zip::Status Open(const wchar_t* path, uint32_t access, zip::EntryInfo* info, const wchar_t* password,
                     zip::ByteStream** stream) override;
    zip::Status CloseStream(zip::ByteStream* stream) override;
    zip::Status GetInfo(const wchar_t* path, zip::ByteStream* stream, zip::EntryInfo* info) override;
    zip::Status SetInfo(const wchar_t*, const zip::EntryInfo*) override { return 0; }
    // Fails with 32 (sharing violation) while a stream on the file is open, as Win32 does for files
    // opened without FILE_SHARE_DELETE.
    zip::Status Delete(const wchar_t* path) override;
    zip::Status Rename(const wchar_t* path, const wchar_t* newPath, uint32_t flags) override;
    zip::Status Release() override { return 0; }
    zip::Status Close() override { return 0; }

  private:
    zip::Status OpenImpl(const wchar_t* path, uint32_t access, zip::EntryInfo* info, const wchar_t* password,
                         zip::ByteStream** stream);
    zip::Status RenameImpl(const wchar_t* path, const wchar_t* newPath, uint32_t flags);

  public:
    // A stream over bytes that no driver owns (the caller frees it).
    static std::unique_ptr<zip::ByteStream> StreamOver(std::shared_ptr<Bytes> bytes);
};

} // namespace ziptest
