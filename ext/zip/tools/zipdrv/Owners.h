// Small owners for what the driver holds open: host file handles, find handles of the device
// wrappers and entry streams of the archive. Each closes what it holds when it goes, so that an
// early return or a failed allocation leaves nothing open.
#pragma once

#include "archive/ZipArchive.h"
#include "device/Device.h"

#include <windows.h>

namespace zipdrv {

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~FileHandle() { Reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    void Reset() {
        if (Valid()) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE m_handle;
};

// A search of the device wrappers (platform::DevFindFirst).
class DeviceFind {
  public:
    DeviceFind(const std::wstring& pattern, CeFindData* data)
        : m_handle(platform::DevFindFirst(pattern.c_str(), data)) {}
    ~DeviceFind() {
        if (Valid()) platform::DevFindClose(m_handle);
    }
    DeviceFind(const DeviceFind&) = delete;
    DeviceFind& operator=(const DeviceFind&) = delete;

    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Next(CeFindData* data) { return platform::DevFindNext(m_handle, data) != FALSE; }

  private:
    HANDLE m_handle;
};

// An entry stream from ZipArchive::Open, finished by Close (whose status matters) or, failing
// that, when the owner goes.
class EntryStreamOwner {
  public:
    explicit EntryStreamOwner(zip::ZipArchive& archive) : m_archive(archive) {}
    ~EntryStreamOwner() { Close(); }
    EntryStreamOwner(const EntryStreamOwner&) = delete;
    EntryStreamOwner& operator=(const EntryStreamOwner&) = delete;

    zip::ByteStream** Out() { return &m_stream; }
    zip::ByteStream* Get() const { return m_stream; }
    zip::Status Close() {
        if (!m_stream) return zip::kOk;
        zip::ByteStream* stream = m_stream;
        m_stream = nullptr;
        return m_archive.CloseStream(stream);
    }

  private:
    zip::ZipArchive& m_archive;
    zip::ByteStream* m_stream = nullptr;
};

} // namespace zipdrv
