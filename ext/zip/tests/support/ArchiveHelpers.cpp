// Helpers over the FileDriver table of an archive.
#include "support/ArchiveHelpers.h"
#include "archive/NameCodec.h"
#include "archive/TemporaryName.h"

namespace ziptest {

// The entry is created with its final size and time declared up front, then written through a
// stream that must be closed. `info.attributes` is left at whatever `EntryInfo` starts with.
zip::Status AddEntry(zip::ZipArchive& archive, const std::wstring& name, const std::string& data,
                     const wchar_t* password, uint32_t dosTime) {
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime | zip::kInfoSizes;
    info.dosTime = dosTime;
    info.size = data.size();
    zip::ByteStream* stream = nullptr;
    ZIP_RETURN_IF_FAILED(
        archive.Open(name.c_str(), zip::kOpenCreateNew | zip::kOpenWrite, &info, password, &stream));
    zip::Status error = 0;
    // In two pieces, so that writes after the first are exercised too.
    const uint32_t half = static_cast<uint32_t>(data.size() / 2);
    // A short write from either piece fails the entry. For example, 5 bytes are written as 2 and
    // then 3, and empty data as two zero-length writes. The write's error is returned, or
    // `kErrReadFault` if the write reported none.
    if (stream->Write(data.data(), half, &error) != half ||
        stream->Write(data.data() + half, static_cast<uint32_t>(data.size()) - half, &error) !=
            data.size() - half) {
        // The stream is closed even on failure, so the archive does not keep it open. The close
        // status is dropped in favour of the write error.
        archive.CloseStream(stream);
        return error ? error : zip::kErrReadFault;
    }
    return archive.CloseStream(stream);
}

zip::Status AddFolder(zip::ZipArchive& archive, const std::wstring& name) {
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime;
    info.attributes = zip::kEntryAttrFolder;
    info.dosTime = kSomeDosTime;
    // A folder is created without a stream: there is no write flag and a null stream pointer.
    return archive.Open(name.c_str(), zip::kOpenCreateNew, &info, nullptr, nullptr);
}

zip::Status ReadEntry(zip::ZipArchive& archive, const std::wstring& name, std::string* data,
                      const wchar_t* password) {
    data->clear();
    zip::ByteStream* stream = nullptr;
    ZIP_RETURN_IF_FAILED(
        archive.Open(name.c_str(), zip::kOpenExisting | zip::kOpenRead, nullptr, password, &stream));
    // Reading goes in 3000-byte chunks until `Read` returns 0 (end) or a negative value (failure).
    // For example, 7000 bytes arrive as 3000, 3000, 1000, then 0.
    char buffer[3000];
    int32_t got = 0;
    while ((got = stream->Read(buffer, sizeof(buffer))) > 0)
        data->append(buffer, static_cast<size_t>(got));
    const zip::Status closed = archive.CloseStream(stream);
    // A read failure is reported only when closing succeeded, so a close error takes priority over
    // it.
    if (got < 0 && closed == zip::kOk) return zip::kErrReadFault;
    return closed;
}

namespace {

// All direct children of `folder` are collected before recursing, so this find handle is closed
// before any nested `FindFirst`. The output is depth first, each folder followed by its contents.
// A folder's name with its trailing backslash becomes the prefix for its own search: child `b` of
// `a\` yields `a\b`.
void Walk(zip::ZipArchive& archive, const std::wstring& folder, std::vector<std::wstring>* names) {
    zip::FindHandle* find = nullptr;
    // If the search cannot start, nothing is added for this folder.
    if (archive.FindFirst(folder.c_str(), 0, &find) != zip::kOk) return;
    // The extra slot leaves room for the terminator of a name of the maximum length.
    wchar_t name[zip::kMaxNameLength + 1];
    zip::EntryInfo info;
    std::vector<std::wstring> children;
    while (archive.FindNext(find, name, zip::kMaxNameLength + 1, &info) == zip::kOk) {
        const bool isFolder = (info.attributes & zip::kEntryAttrFolder) != 0;
        children.push_back(folder + name + (isFolder ? L"\\" : L""));
    }
    archive.FindClose(find);
    for (const std::wstring& child : children) {
        names->push_back(child);
        if (child.back() == L'\\') Walk(archive, child, names);
    }
}

} // namespace

std::vector<std::wstring> ListAll(zip::ZipArchive& archive) {
    std::vector<std::wstring> names;
    // The root is searched with an empty prefix, so top-level names carry no leading separator.
    Walk(archive, L"", &names);
    return names;
}

std::wstring Joined(const std::vector<std::wstring>& names) {
    std::wstring all;
    for (const std::wstring& name : names)
        all += (all.empty() ? L"" : L" ") + name;
    return all;
}

std::vector<std::wstring> TemporaryFiles(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> found;
    for (const std::wstring& path : paths) {
        // Either kind of slash ends a directory. With neither, the whole string is parsed as the
        // name: `C:\d\f` is checked as `f`.
        const size_t slash = path.find_last_of(L"\\/");
        zip::TemporaryName parsed;
        if (zip::ParseTemporaryName(slash == std::wstring::npos ? path : path.substr(slash + 1), &parsed))
            found.push_back(path);
    }
    return found;
}

} // namespace ziptest
