// Names that come from other namespaces (archive entries, FTP listings, WebDAV hrefs) and become file
// names here: one plain component, never a path.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The platform's rule for stored names (platform::IsStorableName), for a null-terminated name; false
// for null. A name that fails it could make a transfer leave its target folder, reach a device or
// hit another file.
bool IsPlainItemName(const wchar_t* name);

// One plain name, or plain names joined by single "\" (no empty component, no leading or trailing
// separator): the names OpenWrite, CreateFolder and Delete take.
bool IsPlainRelativePath(const wchar_t* path);

// The components of a path relative to a namespace root: split at "\", empty components dropped.
std::vector<std::wstring> SplitItemPath(const std::wstring& path);

} // namespace shell
