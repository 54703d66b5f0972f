// The plain-file driver: the FileDriver table over the device's files (device paths such as
// "\My Documents\a.zip", or host paths with a drive letter), through the platform's wrappers. It
// serves ZipArchive as its parent: the archive file, the temporary file of an update and the
// replacement of the one by the other.
#pragma once

#include "archive/FileDriver.h"

namespace zip {

class PlainFileDriver final : public FileDriver {
  public:
    Status Mount() override { return kOk; }
    // Enumerates the files and folders in `folder` ("" the current folder, which relative paths
    // name), without "." and "..".
    Status FindFirst(const wchar_t* folder, uint32_t flags, FindHandle** handle) override;
    // Attributes, last-write time and size as GetInfo gives them; ZIP_E_NO_MORE at the end, 122
    // when `capacity` cannot hold the name (the name is then returned by the next call).
    Status FindNext(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info) override;
    Status FindClose(FindHandle* handle) override;
    Status Reserved() override { return kOk; }
    // kOpenCreateNew makes a new file (80 when it exists), anything else opens an existing one;
    // kOpenWrite asks for read and write access. `info` receives the size.
    Status Open(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                ByteStream** stream) override;
    // Its streams are ResizableStreams. A file written through the stream is flushed to the disk
    // before it is closed.
    Status CloseStream(ByteStream* stream) override;
    // Attributes, last-write time (DOS form, local time) and size.
    Status GetInfo(const wchar_t* path, ByteStream* stream, EntryInfo* info) override;
    // Sets the attributes (kInfoAttributes); nothing else.
    Status SetInfo(const wchar_t* path, const EntryInfo* info) override;
    Status Delete(const wchar_t* path) override;
    // Moves the file; with kRenameReplace an existing target is replaced in one step, so that a
    // reader sees either the old file or the new one, never neither.
    Status Rename(const wchar_t* path, const wchar_t* newPath, uint32_t flags) override;
    Status Release() override { return kOk; }
    Status Close() override { return kOk; }

  private:
    Status FindFirstImpl(const wchar_t* folder, uint32_t flags, FindHandle** handle);
    Status OpenImpl(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                    ByteStream** stream);
    Status GetInfoImpl(const wchar_t* path, ByteStream* stream, EntryInfo* info);
    Status SetInfoImpl(const wchar_t* path, const EntryInfo* info);
    Status DeleteImpl(const wchar_t* path);
    Status RenameImpl(const wchar_t* path, const wchar_t* newPath, uint32_t flags);
};

} // namespace zip
