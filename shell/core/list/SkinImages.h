// Pictures named by "img:" skin values. They come from the skin folder and from nowhere else: a skin
// is a file anyone can hand the user, so a name that climbs out of the folder ("..\..\secret.png",
// "C:\x.png", "\\server\share\x.png") loads nothing.
#pragma once

#include "SkinValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The device path of picture `name` inside `skinFolder` (a device path ending in "\"); nothing when
// the folder is empty or the name is not made of plain components separated by "\" or "/" (no
// drive, no leading separator, no "." or "..", no name the platform would store differently).
std::optional<std::wstring> SkinImagePath(const std::wstring& skinFolder, std::wstring_view name);

// A loader of pictures from `skinFolder`; a picture named twice is loaded once.
SkinImageLoader SkinFolderImageLoader(std::wstring skinFolder);

} // namespace shell
