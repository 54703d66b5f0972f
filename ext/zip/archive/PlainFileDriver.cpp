// Files through the device wrappers. Each stream keeps its own position, so several readers of one
// archive file never disturb each other.
#include "archive/PlainFileDriver.h"
#include "archive/DosTime.h"
#include "archive/ResizableStream.h"
#include "device/Device.h"

#include <memory>
#include <new>
#include <string.h>
#include <windows.h>

namespace zip {
namespace {

// The value of Win32's ERROR_INSUFFICIENT_BUFFER. FindNext returns it when the caller's buffer
// cannot hold the name.
constexpr Status kErrInsufficientBuffer = 122;

// Falls back to `fallback` when a failing call left no error code, so a failure never comes back
// as 0 (kOk).
Status LastErrorOr(Status fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

// Owns one Win32 handle and closes it on destruction. Its logical position (m_position) is kept
// apart from the handle's own file pointer (m_placed), and Place brings the two together only
// before a Read or Write.
class PlainFileStream final : public ByteStream, public ResizableStream {
  public:
    PlainFileStream(HANDLE file, bool writable) : m_file(file), m_writable(writable) {}
    ~PlainFileStream() { CloseHandle(m_file); }
    PlainFileStream(const PlainFileStream&) = delete;
    PlainFileStream& operator=(const PlainFileStream&) = delete;

    int32_t Read(void* buffer, uint32_t count) override {
        // Clamped so that the count of bytes read always fits the int32_t result.
        if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
        if (!Place()) return -1;
        DWORD got = 0;
        if (!ReadFile(m_file, buffer, count, &got, nullptr)) {
            // After a failed read the handle's pointer is unknown, so the next Place seeks again.
            m_placed = -1;
            return -1;
        }
        m_position += got;
        m_placed = m_position;
        return static_cast<int32_t>(got);
    }
    // Only records the position, which may lie past the end of the file. The handle moves at the
    // next Read or Write.
    int64_t Seek(int64_t position) override {
        if (position < 0) return -1;
        m_position = position;
        return position;
    }
    int64_t Tell() override { return m_position; }
    uint32_t Write(const void* buffer, uint32_t count, Status* error) override {
        // A zero-byte write returns 0 without setting `error`.
        if (count == 0) return 0;
        if (!m_writable) {
            if (error) *error = ERROR_ACCESS_DENIED;
            return 0;
        }
        DWORD written = 0;
        if (!Place() || !WriteFile(m_file, buffer, count, &written, nullptr)) {
            m_placed = -1;
            if (error) *error = LastErrorOr(ERROR_WRITE_FAULT);
            return 0;
        }
        // A call that succeeds but writes nothing is reported as a fault, so a caller writing in a
        // loop cannot spin on it.
        if (written == 0) {
            if (error) *error = ERROR_WRITE_FAULT;
            return 0;
        }
        m_position += written;
        m_placed = m_position;
        return written;
    }

    Status SetLength(int64_t length) override {
        if (!m_writable) return ERROR_ACCESS_DENIED;
        LARGE_INTEGER to;
        to.QuadPart = length;
        // SetFilePointerEx leaves the handle's pointer at `length`, not at m_position. Marking it
        // unknown makes the next Read or Write seek back, so the stream's position stays where it
        // was.
        m_placed = -1;
        if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file))
            return LastErrorOr(ERROR_WRITE_FAULT);
        return kOk;
    }
    Status Flush() override {
        if (m_writable && !FlushFileBuffers(m_file)) return LastErrorOr(ERROR_WRITE_FAULT);
        return kOk;
    }

    // The raw handle, used by CloseStream to flush and by GetInfoImpl to query the open file.
    HANDLE File() const { return m_file; }
    bool Writable() const { return m_writable; }

  private:
    // The handle's own file pointer is moved only when the stream's position differs from it: reads
    // at explicit offsets cost far more than sequential ones under some Win32 implementations.
    bool Place() {
        // For example, after reading 100 bytes from offset 0 both values are 100, so a further
        // read needs no seek. A Seek(50) makes them differ, and the next Read performs exactly one
        // seek.
        if (m_placed == m_position) return true;
        LARGE_INTEGER to;
        to.QuadPart = m_position;
        if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) return false;
        m_placed = m_position;
        return true;
    }

    HANDLE m_file;
    bool m_writable;
    int64_t m_position = 0;
    // Starts at 0 because a freshly opened handle's pointer is at the start of the file.
    int64_t m_placed = 0; // where the handle's file pointer is; -1 unknown
};

// A search of the device wrappers, handed out as the table's opaque FindHandle. It reads one
// record ahead: `next` is what FindNext returns next.
struct PlainFind {
    HANDLE find = INVALID_HANDLE_VALUE;
    CeFindData next = {};
    // False when the first lookup found nothing or the last DevFindNext failed; either way the
    // enumeration is over.
    bool haveNext = false;
    bool foldersOnly = false;

    PlainFind() = default;
    PlainFind(const PlainFind&) = delete;
    PlainFind& operator=(const PlainFind&) = delete;
    // An empty folder leaves `find` invalid, so only a search that was actually opened gets
    // closed.
    ~PlainFind() {
        if (find != INVALID_HANDLE_VALUE) platform::DevFindClose(find);
    }
    void Advance() { haveNext = platform::DevFindNext(find, &next) != FALSE; }
};

// Valid only for handles that this driver's FindFirst returned.
PlainFind* FromHandle(FindHandle* handle) {
    return reinterpret_cast<PlainFind*>(handle);
}

// packedSize equals size because a plain file is stored as it is. The mask tells the caller which
// fields were filled.
void FillInfo(DWORD attributes, const FILETIME& written, uint64_t size, EntryInfo* info) {
    info->mask = kInfoAttributes | kInfoTime | kInfoSizes;
    info->attributes = attributes;
    info->dosTime = DosTimeFromFileTime(written);
    info->size = size;
    info->packedSize = size;
    info->id = 0;
}

} // namespace

Status PlainFileDriver::FindFirstImpl(const wchar_t* folder, uint32_t flags, FindHandle** handle) {
    if (!folder || !handle) return kErrInvalidParameter;
    *handle = nullptr;
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    std::unique_ptr<PlainFind> find(new (std::nothrow) PlainFind);
    if (!find) return kErrNoMemory;
    find->foldersOnly = (flags & kFindFoldersOnly) != 0;
    find->find = platform::DevFindFirst(pattern.c_str(), &find->next);
    if (find->find == INVALID_HANDLE_VALUE) {
        // The wrappers skip "." and "..", so an empty folder has no first entry: it is an
        // enumeration with nothing in it.
        const DWORD error = GetLastError();
        // Any other failure returns an error and leaves *handle null, so the caller has no search
        // to close.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
            return LastErrorOr(kErrPathNotFound);
    } else {
        find->haveNext = true;
    }
    *handle = reinterpret_cast<FindHandle*>(find.release());
    return kOk;
}

Status PlainFileDriver::FindNext(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info) {
    PlainFind* find = FromHandle(handle);
    if (!find || !name || capacity == 0) return kErrInvalidParameter;
    // With kFindFoldersOnly, records that are not folders are skipped without being returned.
    for (; find->haveNext; find->Advance()) {
        const CeFindData& data = find->next;
        if (find->foldersOnly && !(data.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const size_t length = wcslen(data.name);
        // The name needs room for its terminator: "a.zip" needs a capacity of 6. The record is not
        // advanced, so a retry with a larger buffer returns the same name.
        if (length + 1 > capacity) return kErrInsufficientBuffer;
        memcpy(name, data.name, (length + 1) * sizeof(wchar_t));
        if (info)
            FillInfo(data.attributes, data.lastWriteTime, (uint64_t(data.sizeHigh) << 32) | data.sizeLow,
                     info);
        find->Advance();
        return kOk;
    }
    // Returned after the last record and again on every later call.
    return ZIP_E_NO_MORE;
}

// delete of a null handle does nothing. The PlainFind destructor closes the Win32 search.
Status PlainFileDriver::FindClose(FindHandle* handle) {
    delete FromHandle(handle);
    return kOk;
}

// The password is ignored. Sharing only FILE_SHARE_READ means that, while the stream lives, other
// openers may read the file but not write, delete or rename it. CREATE_NEW fails on an existing
// file.
Status PlainFileDriver::OpenImpl(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t*,
                                 ByteStream** stream) {
    if (!path || !stream) return kErrInvalidParameter;
    *stream = nullptr;
    const bool write = (access & kOpenWrite) != 0;
    const DWORD disposition = (access & kOpenCreateNew) ? CREATE_NEW : OPEN_EXISTING;
    HANDLE file = platform::DevCreateFile(path, write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                          FILE_SHARE_READ, disposition, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return LastErrorOr(kErrFileNotFound);
    auto* opened = new (std::nothrow) PlainFileStream(file, write);
    // No stream owns the handle yet, so it is closed here.
    if (!opened) {
        CloseHandle(file);
        return kErrNoMemory;
    }
    // Only sizes are reported here, with kInfoSizes as the mask; GetInfo gives the full set.
    if (info) {
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        *info = EntryInfo{};
        info->mask = kInfoSizes;
        info->size = static_cast<uint64_t>(size.QuadPart);
        info->packedSize = info->size;
    }
    *stream = opened;
    return kOk;
}

Status PlainFileDriver::CloseStream(ByteStream* stream) {
    // Assumes that the stream came from this driver's Open.
    auto* file = static_cast<PlainFileStream*>(stream);
    if (!file) return kErrInvalidParameter;
    Status status = kOk;
    if (file->Writable() && !FlushFileBuffers(file->File())) status = LastErrorOr(ERROR_WRITE_FAULT);
    // The handle is closed even when the flush failed, and that failure is still returned.
    delete file;
    return status;
}

Status PlainFileDriver::GetInfoImpl(const wchar_t* path, ByteStream* stream, EntryInfo* info) {
    if (!info) return kErrInvalidParameter;
    // A null path means the information comes from the open stream's handle rather than a lookup
    // by name.
    if (!path) {
        auto* file = static_cast<PlainFileStream*>(stream);
        BY_HANDLE_FILE_INFORMATION data;
        if (!file || !GetFileInformationByHandle(file->File(), &data))
            return LastErrorOr(kErrInvalidParameter);
        FillInfo(data.dwFileAttributes, data.ftLastWriteTime,
                 (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, info);
        return kOk;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!platform::DevGetAttributesEx(path, &data)) return LastErrorOr(kErrFileNotFound);
    FillInfo(data.dwFileAttributes, data.ftLastWriteTime,
             (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, info);
    return kOk;
}

Status PlainFileDriver::SetInfoImpl(const wchar_t* path, const EntryInfo* info) {
    if (!path || !info) return kErrInvalidParameter;
    // Without kInfoAttributes in the mask, the call changes nothing and succeeds.
    if ((info->mask & kInfoAttributes) && !platform::DevSetAttributes(path, info->attributes))
        return LastErrorOr(kErrFileNotFound);
    return kOk;
}

Status PlainFileDriver::DeleteImpl(const wchar_t* path) {
    if (!path) return kErrInvalidParameter;
    return platform::DevDeleteFile(path) ? kOk : LastErrorOr(kErrFileNotFound);
}

Status PlainFileDriver::RenameImpl(const wchar_t* path, const wchar_t* newPath, uint32_t flags) {
    if (!path || !newPath) return kErrInvalidParameter;
    // Without kRenameReplace, an existing target makes the move fail.
    if (!(flags & kRenameReplace))
        return platform::DevMoveFile(path, newPath) ? kOk : LastErrorOr(kErrFileNotFound);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (!platform::DevMoveFileEx(path, newPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastErrorOr(kErrFileNotFound);
    return kOk;
}

// Each of these public methods only forwards to its Impl through Guarded; FindNext, FindClose and
// CloseStream are called directly.
Status PlainFileDriver::FindFirst(const wchar_t* folder, uint32_t flags, FindHandle** handle) {
    return Guarded([&] { return FindFirstImpl(folder, flags, handle); });
}
Status PlainFileDriver::Open(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                             ByteStream** stream) {
    return Guarded([&] { return OpenImpl(path, access, info, password, stream); });
}
Status PlainFileDriver::GetInfo(const wchar_t* path, ByteStream* stream, EntryInfo* info) {
    return Guarded([&] { return GetInfoImpl(path, stream, info); });
}
Status PlainFileDriver::SetInfo(const wchar_t* path, const EntryInfo* info) {
    return Guarded([&] { return SetInfoImpl(path, info); });
}
Status PlainFileDriver::Delete(const wchar_t* path) {
    return Guarded([&] { return DeleteImpl(path); });
}
Status PlainFileDriver::Rename(const wchar_t* path, const wchar_t* newPath, uint32_t flags) {
    return Guarded([&] { return RenameImpl(path, newPath, flags); });
}

} // namespace zip
