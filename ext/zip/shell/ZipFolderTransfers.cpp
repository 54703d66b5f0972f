// Transfers of the archive folder: reading entries, writing new ones, folders and deletions inside
// one update per archive, committed by EndTransfer.
#include "ArchiveFile.h"
#include "ArchiveItem.h"
#include "ColumnProvider.h"
#include "EntryStream.h"
#include "ItemNames.h"
#include "PasswordPrompt.h"
#include "Resources.h"
#include "ZipFolder.h"
#include "archive/DosTime.h"
#include "device/Device.h"
#include "vshell/Exports.h"

#include <new>
#include <string.h>

namespace zipshell {
namespace {

constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kPathNotFound = 3;
constexpr int64_t kProgressFrom = 0x20000; // archives from 128 KB commit with a progress window
// The bit NewItem sets on items of encrypted entries. OpenRead tests it, and FillFromEntry strips
// it before find data reaches the engine.
constexpr uint32_t kEncryptedAttribute = 0x40;
// Bits the engine sets in a write's attributes when it has confirmed an overwrite. They are
// stripped before the entry's attributes are stored.
constexpr uint32_t kConfirmedOverwrite = 0x2040;

// An empty folder is the archive's root: Join(L"", L"a.txt") gives "a.txt", and Join(L"docs",
// L"a.txt") gives "docs\a.txt".
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() ? name : folder + L"\\" + name;
}

uint64_t SizeFrom(const CeFindData& data) {
    // For example, sizeHigh 1 with sizeLow 0 gives 4294967296.
    return (uint64_t(data.sizeHigh) << 32) | data.sizeLow;
}

void FillFromEntry(const std::wstring& name, const zip::EntryInfo& info, CeFindData* data) {
    memset(data, 0, sizeof(*data));
    data->attributes = info.attributes & ~kEncryptedAttribute;
    FILETIME time{};
    // An invalid DOS time leaves all three times at zero from the memset.
    if (zip::FileTimeFromDosTime(info.dosTime, &time)) {
        data->lastWriteTime = time;
        data->creationTime = time;
        data->lastAccessTime = time;
    }
    data->sizeHigh = static_cast<uint32_t>(info.size >> 32);
    data->sizeLow = static_cast<uint32_t>(info.size);
    const size_t slash = name.find_last_of(L'\\');
    // Copies only the last path component, so "docs\a.txt" gives "a.txt". At most MAX_PATH-1
    // characters are copied, so the zero from the memset stays as the terminator.
    wcsncpy(data->name, name.c_str() + (slash == std::wstring::npos ? 0 : slash + 1), MAX_PATH - 1);
}

int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // An unreadable file counts as size 0, so EndTransfer shows no progress window for it.
    if (!platform::DevGetAttributesEx(path.c_str(), &data)) return 0;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

uint32_t ZipFolder::Target(PIDL folder, ArchiveFile** archive, std::wstring* inner) {
    // Only an archive file (its root) or a folder inside an archive can take new entries.
    if (!folder || !(IsArchiveFileItem(folder) || (IsArchiveNamespaceItem(folder) && IsFolderItem(folder))))
        return kNotSupported;
    if (!Locate(folder, true, archive, inner)) return kErrNotFound;
    // A read-only archive reports capabilities 0, so it is refused here with 50.
    if (!((*archive)->Capabilities() & kCanCreate)) return kNotSupported;
    return 0;
}

uint32_t ZipFolder::EnsureUpdate(ArchiveFile* archive) {
    // Calls after the first for the same archive do nothing, so every write of a transfer joins
    // one update.
    if (m_updating == archive) return 0;
    // One archive per transfer: the engine writes into one target folder.
    if (m_updating) return kNotSupported;
    // Use comes first because BeginUpdate refuses an archive that is not open. m_updating is set
    // only after both succeed, so a failure leaves nothing for EndTransfer to commit.
    if (const zip::Status used = Use(archive)) return used;
    if (const zip::Status begun = archive->BeginUpdate()) return begun;
    m_updating = archive;
    return 0;
}

uint32_t ZipFolder::MakeFolders(ArchiveFile* archive, const std::wstring& path) {
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime;
    info.attributes = zip::kEntryAttrFolder;
    info.dosTime = zip::CurrentDosTime();
    // Creates every prefix in turn: "a\b\c" gives "a", then "a\b", then "a\b\c". Folders that
    // already exist are accepted. The loop ends after the full path, when no backslash is left.
    for (size_t slash = path.find(L'\\'); ; slash = path.find(L'\\', slash + 1)) {
        const std::wstring folder = path.substr(0, slash);
        const zip::Status made = archive->OpenEntry(folder.c_str(), zip::kOpenCreateNew | zip::kOpenWrite, &info,
                                                    nullptr);
        if (made != zip::kOk && made != kErrExists) return made;
        if (slash == std::wstring::npos) return 0;
    }
}

uint32_t ZipFolder::OpenRead(PIDL item, CeFindData* data, ShellStream** stream) {
    if (!stream) return kErrInvalidParameter;
    *stream = nullptr;
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    // Folders, and items outside the archive namespace, cannot be read as streams.
    if (!IsArchiveNamespaceItem(item) || IsFolderItem(item) || !Locate(item, true, &archive, &inner))
        return kErrNotFound;
    if (const zip::Status used = Use(archive)) return used;
    zip::EntryInfo info;
    zip::ByteStream* opened = nullptr;
    // An encrypted entry needs a password: asked first when none is known, again while it is wrong.
    const bool encrypted = (item->attributes & kEncryptedAttribute) != 0;
    // The first prompt appears only when no password is known yet. The loop below asks again after
    // each wrong password until the user cancels.
    if (encrypted && archive->password.empty() && !AskPassword(m_owner, archive, inner.c_str(), false))
        return kErrCancelled;
    zip::Status status = archive->OpenEntry(inner.c_str(), zip::kOpenExisting | zip::kOpenRead, &info, &opened);
    while (status == zip::ZIP_E_BAD_PASSWORD && encrypted) {
        if (!AskPassword(m_owner, archive, inner.c_str(), true)) return kErrCancelled;
        status = archive->OpenEntry(inner.c_str(), zip::kOpenExisting | zip::kOpenRead, &info, &opened);
    }
    if (status != zip::kOk) return status;
    if (data) FillFromEntry(inner, info, data);
    *stream = new (std::nothrow) ArchiveStream(archive, opened, false);
    if (!*stream) {
        archive->CloseEntry(opened, true);
        return kErrOutOfMemory;
    }
    return 0;
}

uint32_t ZipFolder::OpenWrite(PIDL folder, const wchar_t* name, CeFindData* data, ShellStream** stream) {
    // `data` is required because the new entry's attributes, time and size come from it.
    if (!stream || !name || !data) return kErrInvalidParameter;
    *stream = nullptr;
    if (!shell::IsPlainRelativePath(name)) return kErrInvalidName;
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    if (const uint32_t refused = Target(folder, &archive, &inner)) return refused;
    const std::wstring path = Join(inner, name);
    // The limit applies to the path inside the archive, after joining.
    if (path.size() >= MAX_PATH) return kErrNameTooLong;
    if (const uint32_t begun = EnsureUpdate(archive)) return begun;
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime | zip::kInfoSizes;
    info.attributes = data->attributes & ~(kAttrDirectory | kConfirmedOverwrite);
    info.dosTime = zip::DosTimeFromFileTime(data->lastWriteTime);
    info.size = SizeFrom(*data);
    zip::ByteStream* opened = nullptr;
    // The engine confirmed an overwrite: the old entry goes once the new one is complete.
    const uint32_t access = zip::kOpenCreateNew | zip::kOpenWrite |
                            ((data->attributes & kConfirmedOverwrite) ? zip::kOpenReplace : 0);
    zip::Status status = archive->OpenEntry(path.c_str(), access, &info, &opened);
    const size_t slash = path.find_last_of(L'\\');
    // When the parent folder is missing, the folders are created and the open is tried once more.
    // A name with no folder part is not retried.
    if (status == kPathNotFound && slash != std::wstring::npos) {
        if (const uint32_t made = MakeFolders(archive, path.substr(0, slash))) return made;
        status = archive->OpenEntry(path.c_str(), access, &info, &opened);
    }
    if (status == kErrExists) {
        // Before kErrExists is returned, the engine's find data is replaced with what `info` holds
        // after the refused open.
        FillFromEntry(path, info, data);
        return kErrExists;
    }
    if (status != zip::kOk) return status;
    *stream = new (std::nothrow) ArchiveStream(archive, opened, true);
    if (!*stream) {
        archive->CloseEntry(opened, true);
        return kErrOutOfMemory;
    }
    return 0;
}

uint32_t ZipFolder::CloseStream(ShellStream** stream, uint32_t mode) {
    // A missing or already cleared stream is no error.
    if (!stream || !*stream) return 0;
    auto* entry = static_cast<ArchiveStream*>(*stream);
    *stream = nullptr;
    // kCloseAbort discards the entry; any other mode keeps it. Close's result is returned after
    // the stream is released.
    const uint32_t closed = entry->Close(mode == kCloseAbort);
    entry->Release();
    return closed;
}

uint32_t ZipFolder::FinishWrite(ShellStream** stream, const CeFindData*) {
    if (!stream || !*stream) return kErrInvalidParameter;
    // Times and attributes went into the entry when it was made.
    return CloseStream(stream, kCloseCommit);
}

uint32_t ZipFolder::CreateFolder(PIDL parent, const wchar_t* name) {
    if (!name) return kErrInvalidParameter;
    if (!shell::IsPlainRelativePath(name)) return kErrInvalidName;
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    if (const uint32_t refused = Target(parent, &archive, &inner)) return refused;
    const std::wstring path = Join(inner, name);
    if (path.size() >= MAX_PATH) return kErrNameTooLong;
    if (const uint32_t begun = EnsureUpdate(archive)) return begun;
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime;
    info.attributes = zip::kEntryAttrFolder;
    info.dosTime = zip::CurrentDosTime();
    const zip::Status made = archive->OpenEntry(path.c_str(), zip::kOpenCreateNew | zip::kOpenWrite, &info, nullptr);
    // kErrExists is translated into 183 for the engine.
    return made == kErrExists ? kAlreadyExists : made;
}

uint32_t ZipFolder::Delete(PIDL item, const wchar_t* name) {
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    if (!item || !Locate(item, true, &archive, &inner)) return kErrNotFound;
    if (name) {
        if (!shell::IsPlainRelativePath(name)) return kErrInvalidName;
        // `name` names a child of `item`; without a name, the item itself is deleted.
        inner = Join(inner, name);
    }
    // An empty inner path is the archive's root, which cannot be deleted as an entry.
    if (inner.empty()) return kNotSupported;
    if (!(archive->Capabilities() & kCanDeleteEntries)) return kNotSupported;
    if (const uint32_t begun = EnsureUpdate(archive)) return begun;
    return archive->Delete(inner.c_str());
}

uint32_t ZipFolder::EndTransfer(uint32_t) {
    // The answer is the commit's own: 0 when everything that arrived completely is kept in the
    // archive, else why it is not. What arrived is kept even when the run failed or was cancelled;
    // the engine keeps the run's result and removes no source of a move unless this says 0.
    ArchiveFile* archive = m_updating;
    if (!archive) return 0; // nothing arrived, nothing to keep
    // Cleared before the commit, so the destructor does not commit this update a second time.
    m_updating = nullptr;
    StdProgressInterface* progress = nullptr;
    StdProgressInterface* made = nullptr;
    // For example, a 100 KB archive commits with no window, while a 200 KB one uses the engine's
    // progress window, or a new window when the engine set none up.
    if (FileSize(archive->Path()) >= kProgressFrom) {
        progress = m_progress;
        if (!progress) progress = made = CreateStdProgressInterface(m_owner, 100, 0);
        if (progress) {
            progress->Send(PRM_SETRANGE, 0, 100);
            progress->SetText(PRM_SETTITLE, ModuleString(IDS_ZIP_ARCHIVE).c_str());
            progress->SetText(PRM_SETSOURCELABEL, ModuleString(IDS_COPYING_UNCHANGED).c_str());
            progress->SetText(PRM_SETSOURCE, archive->Path().c_str());
        }
    }
    const zip::Status committed = archive->Commit(true, progress);
    // Only a window created here is released; the engine's own window stays the engine's.
    if (made) made->Release();
    return committed;
}

} // namespace zipshell
