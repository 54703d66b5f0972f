/*
 * Maps item image values to indexes in two private image lists, one small and one large, which the
 * list view draws from. ImageOfName turns a name into an image value: it checks the extension
 * cache first and asks the system image list only on a miss. ListIndexOf then copies that system
 * or standard icon into both private lists the first time it is used, and remembers the resulting
 * index. Prepare must have succeeded before any copy is made, because it also fetches the system
 * list handles the copies read from.
 */
#include "ListImages.h"
#include "StandardIcons.h"

#include <shellapi.h>

namespace shell {

ListImages::~ListImages() {
    if (m_small) ImageList_Destroy(m_small);
    if (m_large) ImageList_Destroy(m_large);
}

// Only the private lists guard repeated calls. The system list handles come from a name that need
// not exist, because SHGFI_USEFILEATTRIBUTES makes the shell answer from the attributes alone.
bool ListImages::Prepare() {
    if (m_small && m_large) return true;
    SHFILEINFOW info{};
    m_systemSmall = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"\\NonExist", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    m_systemLarge = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
        L"\\NonExist", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES));
    const int small = GetSystemMetrics(SM_CXSMICON), large = GetSystemMetrics(SM_CXICON);
    m_small = ImageList_Create(small, small, ILC_COLOR32 | ILC_MASK, 16, 16);
    m_large = ImageList_Create(large, large, ILC_COLOR32 | ILC_MASK, 16, 16);
    return m_small && m_large;
}

int16_t ListImages::SystemIndex(const wchar_t* name, DWORD attributes) {
    ++m_lookups;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name, attributes, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
        return -1;
    // Indexes from 1024 up would collide with the standard codes' flag bits.
    return info.iIcon >= 0 && info.iIcon < 1024 ? static_cast<int16_t>(info.iIcon) : -1;
}

int16_t ListImages::GenericFolder() {
    // The generic folder value is looked up once. If the lookup fails, the standard code
    // kIconFolder is stored and used from then on.
    if (m_folder < 0) m_folder = SystemIndex(L"\\NonExist", FILE_ATTRIBUTE_DIRECTORY);
    if (m_folder < 0) m_folder = kIconFolder;
    return m_folder;
}

int16_t ListImages::GenericFile() {
    if (m_file < 0) m_file = SystemIndex(L"\\NonExist", FILE_ATTRIBUTE_ARCHIVE);
    // Image value 0 is the fallback when the platform gives no generic file image.
    if (m_file < 0) m_file = 0;
    return m_file;
}

int16_t ListImages::ImageOfName(const wchar_t* name, bool folder) {
    if (folder) return GenericFolder();
    const std::wstring_view extension = ExtensionOf(name ? name : L"");
    if (extension.empty()) return GenericFile();
    const int cached = m_cache.Find(extension);
    if (cached >= 0) return static_cast<int16_t>(cached);
    // The query uses the full name, but the result is stored under the lowered extension. Later
    // names with that extension, in any case, skip the lookup. A failed lookup caches the generic
    // file image, so it is not retried.
    int16_t image = SystemIndex(name, FILE_ATTRIBUTE_NORMAL);
    if (image < 0) image = GenericFile();
    m_cache.Insert(extension, image);
    return image;
}

int ListImages::ListIndexOf(int16_t image) {
    if (!Prepare()) return -1;
    const auto known = m_listIndex.find(image);
    if (known != m_listIndex.end()) return known->second;
    HIMAGELIST fromSmall = m_systemSmall, fromLarge = m_systemLarge;
    int at = image;
    // Values from kIconFirstStandard up name standard icons, so kIconFirstStandard + 3 takes image
    // 3 of the standard lists.
    if (image >= kIconFirstStandard) {
        fromSmall = SmallStandardIcons();
        fromLarge = LargeStandardIcons();
        at = image - kIconFirstStandard;
    }
    if (!fromSmall || !fromLarge || at < 0 || at >= ImageList_GetImageCount(fromSmall) ||
        at >= ImageList_GetImageCount(fromLarge)) {
        // A code nobody has: the generic image of its kind, remembered under this value too.
        const int16_t fallback = image >= kIconFirstStandard ? GenericFolder() : GenericFile();
        // The fallback is resolved through a recursive call. When the fallback equals this value,
        // recursing would never end, so -1 is stored instead.
        const int index = fallback == image ? -1 : ListIndexOf(fallback);
        m_listIndex[image] = index;
        return index;
    }
    int index = -1;
    HICON smallIcon = ImageList_GetIcon(fromSmall, at, ILD_NORMAL);
    HICON largeIcon = ImageList_GetIcon(fromLarge, at, ILD_NORMAL);
    if (smallIcon && largeIcon) {
        index = ImageList_ReplaceIcon(m_small, -1, smallIcon);
        // Both lists gain the image or neither does: their indexes must stay the same.
        if (index >= 0 && ImageList_ReplaceIcon(m_large, -1, largeIcon) != index) {
            ImageList_Remove(m_small, index);
            index = -1;
        }
    }
    // The icons from ImageList_GetIcon are owned here and destroyed whether or not they were
    // added.
    if (smallIcon) DestroyIcon(smallIcon);
    if (largeIcon) DestroyIcon(largeIcon);
    // Failures are remembered as -1 too, so a value that cannot be copied is not tried again on
    // each draw.
    m_listIndex[image] = index;
    return index;
}

} // namespace shell
