// The network folder's name ("\Network" or its localized form), computed once per module.
#pragma once

namespace common {

// The name with its leading "\".
const wchar_t* NetworkFolderName();

} // namespace common
