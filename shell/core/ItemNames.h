// Names that come from other namespaces (archive entries, FTP listings, WebDAV hrefs) and become file
// names here: one plain component, never a path.
#pragma once

namespace shell {

// False for an empty name, "." and "..", and names holding "\", "/", ":" or control characters:
// such a name could make a transfer leave its target folder.
bool IsPlainItemName(const wchar_t* name);

} // namespace shell
