// Loading of skin pictures from the skin folder.
#include "SkinImages.h"

#include "device/Device.h"
#include "device/FileNames.h"
#include "imaging/Imaging.h"

#include <map>

namespace shell {

std::optional<std::wstring> SkinImagePath(const std::wstring& skinFolder, std::wstring_view name) {
    // The folder must end with a backslash, so that appending a component never joins it to the
    // folder's last name.
    if (skinFolder.empty() || skinFolder.back() != L'\\' || name.empty()) return std::nullopt;
    std::wstring path = skinFolder;
    size_t start = 0;
    while (true) {
        const size_t separator = name.find_first_of(L"\\/", start);
        // With no separator left, npos minus start takes the rest of the name. A leading, trailing
        // or doubled separator yields an empty component.
        const std::wstring_view component = name.substr(start, separator - start);
        // IsStorableName refuses "", ".", "..", ":" (drives and streams) and device names.
        if (!platform::IsStorableName(component)) return std::nullopt;
        path.append(component);
        if (separator == std::wstring_view::npos) break;
        // Forward slashes become backslashes, so "a/b.png" and "a\b.png" build the same path and
        // share one cache entry.
        path += L'\\';
        start = separator + 1;
    }
    return path;
}

SkinImageLoader SkinFolderImageLoader(std::wstring skinFolder) {
    // The cache is held by a shared pointer, so copies of the loader share it.
    auto loaded = std::make_shared<std::map<std::wstring, std::shared_ptr<const SkinImage>>>();
    return [skinFolder = std::move(skinFolder), loaded](const std::wstring& name) -> std::shared_ptr<const SkinImage> {
        const auto path = SkinImagePath(skinFolder, name);
        if (!path) return nullptr;
        const auto found = loaded->find(*path);
        if (found != loaded->end()) return found->second;
        std::wstring host;
        if (!platform::MapDevicePath(path->c_str(), &host)) return nullptr;
        auto image = std::make_shared<SkinImage>();
        image->bitmap.Reset(platform::DecodeImageFile(host.c_str(), &image->width, &image->height));
        // A failed load is not cached and is tried again on the next request.
        if (!image->bitmap) return nullptr;
        loaded->emplace(*path, image);
        return image;
    };
}

} // namespace shell
