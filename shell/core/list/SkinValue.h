// One value of the skin file, as text: parts separated by commas, each an optional prefix
// ("gradiendH:", "gradiendV:", "gradiendHV:", "border:") and a colour ("#RRGGBB", "rgb(r-g-b)",
// "sysColor(n)", "ignore"), or "img:" and a picture's name in the skin folder.
#pragma once

#include "SkinColours.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Loads a picture a value names; null when it cannot (the value then does not parse).
using SkinImageLoader = std::function<std::shared_ptr<const SkinImage>(const std::wstring& name)>;

// One colour: "#RRGGBB", "rgb(r-g-b)" or "sysColor(n)". CLR_NONE for "ignore"; nothing when the
// text is none of these.
std::optional<COLORREF> ParseSkinColour(std::string_view text);

// The whole value; nothing when any part does not parse, when a gradient lacks its start colour or
// when a picture cannot be loaded (a null loader loads none).
std::optional<SkinFill> ParseSkinValue(std::string_view text, const SkinImageLoader& loader);

} // namespace shell
