// Streams over shared byte vectors; writes past the end grow the file.
#include "support/MemoryDriver.h"
#include "archive/ResizableStream.h"

#include <new>
#include <string.h>

namespace ziptest {
namespace {

// A stream over one file's bytes. The bytes are held through a shared_ptr, shared with the
// driver's map and with every other stream on the same file, so a write through one stream is seen
// by all of them at once. The driver pointer is null for streams made by StreamOver, which turns
// off all injection and limits.
class MemoryStream : public zip::ByteStream {
  public:
    MemoryStream(std::shared_ptr<Bytes> bytes, MemoryDriver* driver, bool writable)
        : m_bytes(std::move(bytes)), m_driver(driver), m_writable(writable) {}
    virtual ~MemoryStream() = default;

    // Reads from the current position up to the end, never past it. With 10 bytes and position 8,
    // a request for 5 copies 2 and returns 2. At or past the end it returns 0.
    int32_t Read(void* buffer, uint32_t count) override {
        if (m_position >= static_cast<int64_t>(m_bytes->size())) return 0;
        const uint64_t left = m_bytes->size() - static_cast<size_t>(m_position);
        const uint32_t take = left < count ? static_cast<uint32_t>(left) : count;
        memcpy(buffer, m_bytes->data() + m_position, take);
        m_position += take;
        return static_cast<int32_t>(take);
    }
    // Any non-negative position is accepted, even one beyond the end. A later Write there grows
    // the vector, and resize zero-fills the gap: with size 4, seeking to 10 and writing 2 gives
    // size 12. A negative position returns -1 and leaves the position as it was.
    int64_t Seek(int64_t position) override { return position < 0 ? -1 : (m_position = position); }
    int64_t Tell() override { return m_position; }
    // Checks run in order: read-only, write budget, capacity, then growth. A failure writes
    // nothing and returns 0, with the status in error when one is given.
    uint32_t Write(const void* buffer, uint32_t count, zip::Status* error) override {
        if (!m_writable) {
            if (error) *error = 5;
            return 0;
        }
        // writeBudget -1 means no limit. A write larger than what is left empties the budget, so
        // every later write fails too. With 100, writing 60 leaves 40; writing 50 then fails and
        // sets 0.
        if (m_driver && m_driver->writeBudget >= 0) {
            if (m_driver->writeBudget < count) {
                m_driver->writeBudget = 0;
                if (error) *error = 112;
                return 0;
            }
            m_driver->writeBudget -= count;
        }
        // Only bytes past the current end count against capacity, so overwriting inside the file
        // never does. UsedBytes sums every file of the driver, this one at its old size.
        const int64_t growth = m_position + count - static_cast<int64_t>(m_bytes->size());
        if (m_driver && m_driver->capacity >= 0 && growth > 0 && m_driver->UsedBytes() + growth > m_driver->capacity) {
            if (error) *error = 112;
            return 0;
        }
        if (m_position + count > static_cast<int64_t>(m_bytes->size())) {
            // A failed allocation becomes kErrNoMemory, and the file keeps its size.
            try {
                m_bytes->resize(m_position + count);
            } catch (const std::bad_alloc&) {
                if (error) *error = zip::kErrNoMemory;
                return 0;
            }
        }
        memcpy(m_bytes->data() + m_position, buffer, count);
        m_position += count;
        return count;
    }
    const std::shared_ptr<Bytes>& Content() const { return m_bytes; }

  protected:
    std::shared_ptr<Bytes> m_bytes;
    MemoryDriver* m_driver;
    bool m_writable;
    // Position of the next Read or Write. Each stream has its own, starting at 0.
    int64_t m_position = 0;
};

// Made instead of MemoryStream when the driver's canResize is set.
class ResizableMemoryStream final : public MemoryStream, public zip::ResizableStream {
  public:
    using MemoryStream::MemoryStream;

    // A read-only stream gets status 5, and a set failResize is returned, both before the bytes
    // change. The position is left as it is, so after shortening, a Read past the new end returns
    // 0.
    zip::Status SetLength(int64_t length) override {
        if (!m_writable) return 5;
        if (m_driver && m_driver->failResize) return m_driver->failResize;
        return zip::Guarded([&] {
            m_bytes->resize(static_cast<size_t>(length));
            return zip::kOk;
        });
    }
    // The flushesToPass counter lives on the driver, so all its streams share it. With 2, the
    // first two flushes anywhere pass, and every later one returns failFlush.
    zip::Status Flush() override {
        if (!m_driver || !m_driver->failFlush) return zip::kOk;
        if (m_driver->flushesToPass > 0) {
            --m_driver->flushesToPass;
            return zip::kOk;
        }
        return m_driver->failFlush;
    }
};

// A find hands out this, as the table's opaque FindHandle.
struct MemoryFind {
    std::wstring folder; // with its backslash
    // Names taken at FindFirst; files added later are not seen.
    std::vector<std::wstring> names;
    // Index of the next name FindNext examines.
    size_t next = 0;
};

} // namespace

// An empty folder stays empty and matches only paths with no backslash at all; otherwise a
// backslash is appended when missing. A path matches when it starts with the folder and has no
// further backslash: "\\dir\\t.zip" gives "t.zip", while "\\dir\\sub\\x" is left out. The
// unique_ptr frees the find if a push_back throws.
zip::Status MemoryDriver::FindFirst(const wchar_t* folder, uint32_t, zip::FindHandle** handle) {
    ++finds;
    return zip::Guarded([&] {
        auto find = std::make_unique<MemoryFind>();
        find->folder = folder;
        if (!find->folder.empty() && find->folder.back() != L'\\') find->folder += L'\\';
        for (const auto& file : files) {
            const std::wstring& path = file.first;
            if (path.compare(0, find->folder.size(), find->folder) == 0 &&
                path.find(L'\\', find->folder.size()) == std::wstring::npos)
                find->names.push_back(path.substr(find->folder.size()));
        }
        *handle = reinterpret_cast<zip::FindHandle*>(find.release());
        return zip::kOk;
    });
}

zip::Status MemoryDriver::FindNext(zip::FindHandle* handle, wchar_t* name, uint32_t capacity,
                                   zip::EntryInfo* info) {
    auto* find = reinterpret_cast<MemoryFind*>(handle);
    // Stands in for a null info, because GetInfo writes through the pointer it is given.
    zip::EntryInfo unasked;
    if (!info) info = &unasked;
    while (find->next < find->names.size()) {
        const std::wstring& found = find->names[find->next];
        // Each name is looked up again, so info gets the file's current size and time.
        if (GetInfo((find->folder + found).c_str(), nullptr, info) != 0) {
            ++find->next; // deleted since FindFirst
            continue;
        }
        // A name that does not fit with its terminating null returns 122 without advancing, so a
        // retry with a larger buffer gets the same name.
        if (found.size() + 1 > capacity) return 122;
        memcpy(name, found.c_str(), (found.size() + 1) * sizeof(wchar_t));
        ++find->next;
        return 0;
    }
    return zip::ZIP_E_NO_MORE;
}

zip::Status MemoryDriver::FindClose(zip::FindHandle* handle) {
    delete reinterpret_cast<MemoryFind*>(handle);
    return 0;
}

// A missing path gives an empty vector, just as an empty file does; Has tells them apart.
Bytes MemoryDriver::Get(const std::wstring& path) const {
    auto found = files.find(path);
    return found == files.end() ? Bytes() : *found->second;
}

// Unlike FindFirst, this also matches paths in nested folders.
std::vector<std::wstring> MemoryDriver::Matching(const std::wstring& prefix) const {
    std::vector<std::wstring> result;
    for (const auto& file : files)
        if (file.first.compare(0, prefix.size(), prefix) == 0) result.push_back(file.first);
    return result;
}

zip::Status MemoryDriver::Open(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                               const wchar_t* password, zip::ByteStream** stream) {
    *stream = nullptr;
    // No exception leaves a driver: tests make allocations fail on purpose.
    return zip::Guarded([&] { return OpenImpl(path, access, info, password, stream); });
}

zip::Status MemoryDriver::OpenImpl(const wchar_t* path, uint32_t access, zip::EntryInfo* info, const wchar_t*,
                                   zip::ByteStream** stream) {
    auto found = files.find(path);
    std::shared_ptr<Bytes> bytes;
    // Injected create failures come before the existence check, so they apply even to existing
    // paths. -1 fails every create, a positive count fails that many, and 0 lets creates through.
    if (access & zip::kOpenCreateNew) {
        if (failCreate && createFailures != 0) {
            if (createFailures > 0) --createFailures;
            refusedCreates.push_back(path);
            return failCreate;
        }
        if (found != files.end()) return zip::kErrFileExists;
        bytes = std::make_shared<Bytes>();
    } else if (found == files.end()) {
        return zip::kErrFileNotFound;
    } else if (failOpenExisting) {
        return failOpenExisting;
    } else if (auto taken = failOpensOf.find(path); taken != failOpensOf.end() && taken->second.first-- <= 0) {
        return taken->second.second;
    } else {
        bytes = found->second;
    }
    // The stream is made before the file, so that a failure leaves no file behind.
    const bool writable = (access & zip::kOpenWrite) != 0;
    std::unique_ptr<MemoryStream> opened(canResize ? new ResizableMemoryStream(bytes, this, writable)
                                                   : new MemoryStream(bytes, this, writable));
    // Only a new file is added; an existing one keeps the vector already in the map.
    if (found == files.end()) files.emplace(path, bytes);
    if (info) {
        *info = zip::EntryInfo{};
        // Only sizes are reported here; a size above 32 bits is truncated by the cast.
        info->mask = zip::kInfoSizes;
        info->size = static_cast<uint32_t>(bytes->size());
    }
    *stream = opened.release();
    // Counts only successful opens; CloseStream decrements it.
    ++openStreams;
    return 0;
}

// Only for streams from Open, since StreamOver streams are freed by their unique_ptr and never
// counted. Deleting the stream drops its share of the bytes, which lets Delete succeed again.
zip::Status MemoryDriver::CloseStream(zip::ByteStream* stream) {
    delete static_cast<MemoryStream*>(stream);
    --openStreams;
    return 0;
}

// The stream argument is ignored. Attributes are marked present but keep their zero-initialised
// value.
zip::Status MemoryDriver::GetInfo(const wchar_t* path, zip::ByteStream*, zip::EntryInfo* info) {
    if (!path) return zip::kErrInvalidParameter;
    auto found = files.find(path);
    if (found == files.end()) return zip::kErrFileNotFound;
    *info = zip::EntryInfo{};
    info->mask = zip::kInfoSizes | zip::kInfoAttributes;
    info->size = static_cast<uint32_t>(found->second->size());
    auto time = times.find(path);
    if (time != times.end()) {
        info->mask |= zip::kInfoTime;
        info->dosTime = time->second;
    }
    return 0;
}

zip::Status MemoryDriver::Delete(const wchar_t* path) {
    // failDelete is returned before the lookup, so even missing paths get it.
    if (failDelete) return failDelete;
    auto found = files.find(path);
    if (found == files.end()) return zip::kErrFileNotFound;
    // Open streams share the bytes.
    if (found->second.use_count() > 1) return 32;
    files.erase(found);
    auto time = times.find(path);
    if (time != times.end()) times.erase(time);
    return 0;
}

zip::Status MemoryDriver::Rename(const wchar_t* path, const wchar_t* newPath, uint32_t flags) {
    return zip::Guarded([&] { return RenameImpl(path, newPath, flags); });
}

zip::Status MemoryDriver::RenameImpl(const wchar_t* path, const wchar_t* newPath, uint32_t flags) {
    auto found = files.find(path);
    if (found == files.end()) return zip::kErrFileNotFound;
    // Counted only when the source exists, before the target check and the injected failure.
    ++renameAttempts;
    if (files.count(newPath) && !(flags & zip::kRenameReplace)) return zip::kErrFileExists;
    // Counts down like createFailures. An injected failure leaves both files as they were.
    if (failReplace && replaceFailures != 0) {
        if (replaceFailures > 0) --replaceFailures;
        return failReplace;
    }
    // A new vector for the target: streams still open on the old file keep their bytes.
    files[newPath] = std::make_shared<Bytes>(*found->second);
    files.erase(found);
    // After the rename, the target reports no time.
    auto time = times.find(newPath);
    if (time != times.end()) times.erase(time);
    ++replacements;
    return 0;
}

std::unique_ptr<zip::ByteStream> MemoryDriver::StreamOver(std::shared_ptr<Bytes> bytes) {
    // With no driver, the stream has no injection, no capacity limit and no openStreams count; it
    // is always writable.
    return std::make_unique<MemoryStream>(std::move(bytes), nullptr, true);
}

} // namespace ziptest
