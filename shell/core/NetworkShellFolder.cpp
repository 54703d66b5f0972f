// Enumeration of the network root and of the recycle bin.
#include "NetworkShellFolder.h"
#include "recycle/RecycleBin.h"
#include "FileItems.h"
#include "ItemNames.h"
#include "NetworkFolder.h"
#include "Registry.h"
#include "StorageCards.h"
#include "device/Device.h"

namespace shell {
namespace {

// Matching is case-insensitive and linear, which is enough for a short drive list.
bool Listed(const std::vector<std::wstring>& names, const wchar_t* name) {
    for (const auto& known : names)
        if (_wcsicmp(known.c_str(), name) == 0) return true;
    return false;
}

} // namespace

// The drive list is rebuilt on every call. Folders found under the network folder come first, then
// registry names not already present in any letter case.
HRESULT NetworkShellFolder::BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                                      const void*, void* userData) {
    if (!AdoptSingle(flags, count, items, array, userData)) return E_FAIL;
    m_drives.clear();
    m_next = 0;
    const std::wstring network = common::NetworkFolderName();
    CeFindData data;
    // The handle closes when find leaves scope, whether or not anything was found.
    const platform::UniqueDevFind find(platform::DevFindFirst((network + L"\\*").c_str(), &data));
    if (find) {
        do {
            // Only directory entries count as drives; plain files in the network folder are
            // skipped.
            if (data.attributes & kAttrDirectory) m_drives.emplace_back(data.name);
        } while (platform::DevFindNext(find.Get(), &data));
    }
    common::RegistryKey netDrives(HKEY_LOCAL_MACHINE, L"Software\\Vendra\\Shell\\NetDrives");
    if (netDrives.Open(nullptr, false)) {
        // A name too long for a drive is not one; the names become folder names, so a path or a
        // device name is no drive either.
        for (const std::wstring& name : netDrives.ValueNames(MAX_PATH - 1))
            if (IsPlainItemName(name.c_str()) && !Listed(m_drives, name.c_str())) m_drives.push_back(name);
    }
    // An empty network root still enumerates when a parent entry was asked for. Next can then
    // return that entry alone.
    if (m_drives.empty() && !(flags & kEnumParentEntry)) return E_FAIL;
    return 0;
}

// Without kEnumFolders nothing is returned, not even the parent entry. The parent flag is cleared
// on the first call, so the entry comes at most once, and only when files are asked for too.
// Otherwise the first call goes straight to the first drive.
HRESULT NetworkShellFolder::Next(PIDL* item) {
    if (!item) return E_FAIL;
    *item = nullptr;
    if (!(m_flags & kEnumFolders)) return E_FAIL;
    if (m_flags & kEnumParentEntry) {
        m_flags &= ~kEnumParentEntry;
        if (m_flags & kEnumFiles) {
            *item = MakeParentEntry();
            return *item ? 0 : E_OUTOFMEMORY;
        }
    }
    if (m_next >= m_drives.size()) return E_FAIL;
    const std::wstring& drive = m_drives[m_next++];
    // For example, drive "share" under "\Network" gives "\Network\share".
    const std::wstring path = std::wstring(common::NetworkFolderName()) + L"\\" + drive;
    CeFindData data{};
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (platform::DevGetAttributesEx(path.c_str(), &attributes)) {
        data.attributes = attributes.dwFileAttributes;
        data.lastWriteTime = attributes.ftLastWriteTime;
    } else {
        // A mapped drive that is not connected now still shows, as a folder of the present time.
        data.attributes = kAttrDirectory;
        GetSystemTimeAsFileTime(&data.lastWriteTime);
    }
    FileItemOptions options;
    options.find = &data;
    options.pool = m_array;
    options.parent = m_folder;
    options.absolute = (m_flags & kEnumAbsolute) != 0;
    *item = CreateFileItem(options.absolute ? path.c_str() : drive.c_str(), options);
    if (!*item) return E_OUTOFMEMORY;
    (*item)->tag = m_folder->tag;
    return 0;
}

// The root's bin comes first, then one per storage card in the order the card search returns them.
// Success is reported even when no bin opens; Next then ends at once.
HRESULT RecycleBinFolder::BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                                    const void*, void* userData) {
    // The bins hold files only.
    if ((flags & kEnumFolders) && !(flags & kEnumFiles)) return E_FAIL;
    if (!AdoptSingle(flags, count, items, array, userData)) return E_FAIL;
    m_bins = {L"\\~Recycled"};
    CeFindData card;
    const common::UniqueStorageCardFind cards(common::FirstStorageCard(&card));
    if (cards) {
        do {
            m_bins.push_back(std::wstring(L"\\") + card.name + L"\\~Recycled");
        } while (common::NextStorageCard(cards.Get(), &card));
    }
    m_nextBin = 0;
    OpenNextBin();
    return 0;
}

// The previous search is closed first. Bins whose search fails, such as a bin folder that does not
// exist, are skipped. When all bins are used up, m_find is left empty, which ends the loop in
// Next.
bool RecycleBinFolder::OpenNextBin() {
    CloseFind();
    while (m_nextBin < m_bins.size()) {
        m_path = m_bins[m_nextBin++];
        m_find.Reset(platform::DevFindFirst((m_path + L"\\*").c_str(), &m_match));
        if (m_find) return true;
    }
    return false;
}

// Each pass handles the current match, then advances before returning, so the next call starts on
// a fresh entry. An entry whose item could not be created is still passed over.
HRESULT RecycleBinFolder::Next(PIDL* item) {
    if (!item) return E_FAIL;
    *item = nullptr;
    while (m_find) {
        // The bin's own files (its index and what is left of a rewrite) are no recycled files.
        const bool wanted = !(m_match.attributes & kAttrDirectory) && !IsRecycleBinOwnFile(m_match.name);
        if (wanted) {
            FileItemOptions options;
            options.find = &m_match;
            options.pool = m_array;
            options.absolute = true;
            *item = CreateFileItem((m_path + L"\\" + m_match.name).c_str(), options);
            if (*item) {
                (*item)->attributes |= kItemInRecycleBin;
                (*item)->tag = m_folder->tag;
            }
        }
        // The advance overwrites m_match, so the item above has to be built first.
        if (!platform::DevFindNext(m_find.Get(), &m_match)) OpenNextBin();
        if (wanted) return *item ? 0 : E_OUTOFMEMORY;
    }
    return E_FAIL;
}

// The bin list left by the last BeginEnum is reused; before any BeginEnum it is empty and nothing
// is appended. Any end other than out of memory counts as success.
HRESULT RecycleBinFolder::AppendChildren(PIDL folder, DynPidlArray* array) {
    if (!(folder->kind & kKindRecycleBin)) return FileSystemFolder::AppendChildren(folder, array);
    // Next appends to the enumeration's array, which is the one CountItems fills.
    m_nextBin = 0;
    OpenNextBin();
    PIDL item;
    HRESULT result;
    while ((result = Next(&item)) == 0) {}
    return result == E_OUTOFMEMORY ? result : 0;
}

} // namespace shell
