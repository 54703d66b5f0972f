// File items: construction and classification, names and offsets, full paths.
#include "FileItems.h"
#include "ArchiveProxy.h"
#include "FileSystemHandler.h"
#include "NetworkFolder.h"
#include "device/Device.h"
#include "vshell/PidlArray.h"

#include <stdlib.h>
#include <string.h>

namespace shell {
namespace {

// A chain deeper than this cannot name a path any buffer holds; it is taken as broken (a cycle).
constexpr int kMaxDepth = 1024;
// Buffer size for DevicePathOf, which adds one character for the terminator.
constexpr size_t kPathChars = 2048;

// Lowercases all but the first character; an empty text is left alone.
void LowerAfterFirst(wchar_t* text) {
    if (text[0]) CharLowerW(text + 1);
}

} // namespace

// With a leading backslash, nameOffset points past the last one: "\Docs\a.txt" gives nameOffset 6
// and extOffset 7. Folders get no extension, and extOffset 0 means none, so a bare ".foo" has
// none. memmove lets `name` overlap item->name.
void SetFileItemName(FileItem* item, const wchar_t* name) {
    item->extOffset = 0;
    item->nameOffset = 0;
    const size_t length = wcslen(name);
    memmove(item->name, name, (length + 1) * sizeof(wchar_t));
    if (item->name[0] == L'\\') item->nameOffset = static_cast<int32_t>(wcsrchr(item->name, L'\\') - item->name) + 1;
    if (!(item->header.attributes & kAttrDirectory)) {
        const wchar_t* dot = wcsrchr(item->name + item->nameOffset, L'.');
        if (dot) item->extOffset = static_cast<int32_t>(dot - item->name);
    }
}

PIDL CreateFileItem(const wchar_t* text, const FileItemOptions& options) {
    if (!text) return nullptr;
    const size_t bytes = FileItemRecordSize(wcslen(text));
    // The size goes into the 16-bit cb, so a larger record is refused.
    if (bytes > 0xFFFF) return nullptr;
    void* memory = options.pool ? options.pool->AllocItem(static_cast<uint32_t>(bytes)) : malloc(bytes);
    if (!memory) return nullptr;
    auto* item = static_cast<FileItem*>(memory);
    // Only the fixed part is cleared; SetFileItemName writes the name after it.
    memset(item, 0, kFileItemFixed);
    ItemHeader& header = item->header;
    header.cb = static_cast<uint16_t>(bytes);
    header.parent = options.parent;
    header.handler = TheFileSystemHandler();
    header.kind = options.absolute ? (kKindAbsolute | kKindFileSystem) : kKindFileSystem;
    if (options.find) {
        header.attributes = options.find->attributes & ~kItemFlagsMask;
        item->writeTime = options.find->lastWriteTime;
        // A size with a high part is marked 0xFFFFFFFF, which FileItemSize later asks the platform
        // about.
        item->size = options.find->sizeHigh ? 0xFFFFFFFF : options.find->sizeLow;
    }
    header.icon = -1;
    SetFileItemName(item, text);

    // The first matching case classifies the item; a network root also replaces the found
    // attributes and the handler.
    if (options.networkRoot) {
        header.attributes = kAttrDirectory;
        header.kind |= kKindNetworkRoot;
        header.handler = TheNetworkHandler();
    } else if (wcscmp(text, L"\\") == 0) {
        header.attributes = kAttrDirectory;
        header.kind |= kKindDeviceRoot;
    } else if (header.attributes & kAttrTemporary) {
        // A temporary-attribute item counts as the network folder when its name matches that
        // folder's name without its first character, case-insensitively.
        if (_wcsicmp(text, common::NetworkFolderName() + 1) == 0) {
            header.attributes |= kAttrDirectory;
            header.kind |= kKindNetworkFolder;
            LowerAfterFirst(item->name);
        }
    } else if (options.parent && (options.parent->kind & 0x6) == kKindNetworkFolder) {
        header.attributes |= kAttrDirectory;
        header.kind |= kKindNetworkEntry;
    }

    // The archive check comes last, so an archive extension replaces whichever handler was chosen
    // above.
    if (item->extOffset != 0 && TheArchiveProxy()->IsArchiveExtension(item->name + item->extOffset)) {
        header.attributes |= kItemArchive;
        header.handler = TheArchiveProxy();
    }
    return &item->header;
}

size_t FullPathOf(const ItemHeader* item, wchar_t* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    if (!item) return 0;
    const auto* file = AsFileItem(item);
    if (item->kind & kKindAbsolute) {
        const size_t length = wcslen(file->name);
        if (length >= size) return 0;
        memcpy(buffer, file->name, (length + 1) * sizeof(wchar_t));
        return length;
    }

    // The chain from the item up to its topmost ancestor.
    const wchar_t* names[kMaxDepth];
    int depth = 0;
    // Names are collected from the item upward, so names[0] is the item and names[depth-1] the
    // topmost ancestor.
    for (const ItemHeader* at = item; at; at = at->parent) {
        if (depth == kMaxDepth) return 0;
        names[depth++] = AsFileItem(at)->name;
    }
    int top = depth - 1;
    // A "\" root is dropped from the chain unless it is the item itself, because every later name
    // adds its own separator.
    if (wcscmp(names[top], L"\\") == 0) {
        if (depth == 1) {
            if (size < 2) return 0;
            wcscpy(buffer, L"\\");
            return 1;
        }
        --top;
    }
    size_t length = 0;
    // Example: a.txt under Docs under "\" gives "\Docs\a.txt" with length 11; names that already
    // begin with a backslash get no separator.
    for (int i = top; i >= 0; --i) {
        const wchar_t* name = names[i];
        const size_t nameLength = wcslen(name);
        const size_t separator = name[0] == L'\\' ? 0 : 1;
        // The >= test keeps one character free for the terminator.
        if (length + separator + nameLength >= size) {
            buffer[0] = 0;
            return 0;
        }
        if (separator) buffer[length++] = L'\\';
        memcpy(buffer + length, name, nameLength * sizeof(wchar_t));
        length += nameLength;
    }
    buffer[length] = 0;
    return length;
}

bool DevicePathOf(PIDL item, std::wstring* path) {
    wchar_t buffer[kPathChars + 1];
    const size_t length = FullPathOf(item, buffer, kPathChars + 1);
    // A length of 0 means FullPathOf failed or the path is empty.
    if (length == 0 || length > static_cast<size_t>(kMaxPath)) return false;
    // Only a path of the device: anything else would reach the host's files outside the device root.
    if (buffer[0] != L'\\' || buffer[1] == L'\\') return false;
    path->assign(buffer, length);
    return true;
}

uint64_t FileItemSize(PIDL item) {
    const uint32_t size = AsFileItem(item)->size;
    // Only the 0xFFFFFFFF marker makes the platform call; if the call fails, the marker itself is
    // returned.
    if (size != 0xFFFFFFFF) return size;
    std::wstring path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (DevicePathOf(item, &path) && platform::DevGetAttributesEx(path.c_str(), &data))
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size;
}

void FreeItem(PIDL item) {
    if (!item) return;
    // The item's reference on its handler is released before the memory goes.
    if (item->handler) item->handler->Release();
    free(item);
}

} // namespace shell
