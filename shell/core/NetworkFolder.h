// The network folder's name ("\Network" or its localized form), computed once.
#pragma once

namespace shell {

// The name with its leading "\".
const wchar_t* NetworkFolderName();

} // namespace shell
