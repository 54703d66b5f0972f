// The image-format registry and the decode through a module.
#include "ImageFormatRegistry.h"

#include "BufferedFileStream.h"
#include "InternetSession.h"
#include "Language.h"
#include "device/Device.h"
#include "handles/UniqueHandle.h"
#include "module/Module.h"
#include "registry/RegistryKey.h"

#include <algorithm>
#include <new>

namespace shell {

// The formats the shell library expects; the raw camera entry after the end is never registered.
const ImageFormatEntry kImageFormats[] = {
    {L"Standard JPEG Format", L"jpg", L"jpg\0jpe\0jpeg\0", 0xC7},
    {L"Standard THM Format", L"thm", L"thm\0", 0x40},
    {L"Window Bitmap Format", L"bmp", L"2bp\0bmp\0", 0xC0},
    {L"WAP Bitmap Format", L"wbmp", L"wbmp\0", 0x40},
    {L"Graphics Interchange Format", L"gif", L"gif\0", 0xC0},
    {L"ZSoft Publisher's Paintbrush", L"pcx", L"pcx\0", 0x40},
    {L"KODAK PhotoCD Format", L"pcd", L"pcd\0", 0x40},
    {L"Adobe Photoshop Format", L"psd", L"psd\0", 0x40},
    {L"Portable Graymap Format", L"pgm", L"pgm\0ppm\0", 0x40},
    {L"Tag Image File Format", L"tif", L"tif\0tiff\0cfx\0tfx\0fax\0jfx\0", 0x40},
    {L"Portable Network Format", L"png", L"png\0", 0xC0},
    {nullptr, nullptr, nullptr, 0},
    {L"Raw Photo Format", L"raw", L"crw\0cr2\0nef\0orf\0raf\0mrw\0pef\0raw\0dng\0", 0x40},
};

namespace {

// The module looked for beside the shell library.
constexpr wchar_t kModuleFile[] = L"VImgFmts.dll";
constexpr wchar_t kSettingsKey[] = L"Software\\Vendra";
// The registry value, under kSettingsKey in HKEY_LOCAL_MACHINE, that can name the module
// elsewhere.
constexpr wchar_t kModuleValue[] = L"ImgFormatsLib";

// One critical section for the whole registry, initialised on the first call. A function-local
// static is initialised once even when threads race, and the section is never deleted.
CRITICAL_SECTION* TheLock() {
    static CRITICAL_SECTION* lock = [] {
        static CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return &section;
    }();
    return lock;
}

// Each thread's own cancel flag, set by CancelScope and read by ImageCancelCheck.
thread_local const volatile LONG* t_cancel = nullptr;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

bool IsUrl(const wchar_t* path) {
    return _wcsnicmp(path, L"http://", 7) == 0 || _wcsnicmp(path, L"https://", 8) == 0;
}

} // namespace

namespace {

// The extensions of one format (its list, then its default), lower-cased, without repeats.
void AddExtensions(const ImageFormatEntry& entry, size_t maxLength, std::vector<std::wstring>* extensions) {
    // Skips empty and too-long extensions and any already present, keeping first-seen order. For
    // the bitmap entry this gives "2bp" and "bmp"; the default "bmp" is then a repeat and is
    // skipped.
    auto add = [&](const wchar_t* extension) {
        const std::wstring lower = Lower(extension);
        if (lower.empty() || lower.size() > maxLength) return;
        if (std::find(extensions->begin(), extensions->end(), lower) == extensions->end())
            extensions->push_back(lower);
    };
    // Walks a list of null-terminated strings that ends with an empty one, stepping past each
    // string's terminator.
    for (const wchar_t* extension = entry.extensions; *extension; extension += wcslen(extension) + 1)
        add(extension);
    if (entry.defaultExtension) add(entry.defaultExtension);
}

} // namespace

std::vector<std::wstring> TableExtensions(const ImageFormatEntry* table, size_t maxLength) {
    std::vector<std::wstring> extensions;
    // Stops at the first entry with no extensions, the terminator row, so entries after it are
    // never listed; a null table gives an empty list.
    for (const ImageFormatEntry* entry = table; entry && entry->extensions; ++entry)
        AddExtensions(*entry, maxLength, &extensions);
    return extensions;
}

ImageLock::ImageLock() {
    EnterCriticalSection(TheLock());
}
ImageLock::~ImageLock() {
    LeaveCriticalSection(TheLock());
}

// 1 only when the calling thread has a flag in scope and that flag is non-zero.
int __cdecl ImageCancelCheck() {
    return t_cancel && *t_cancel ? 1 : 0;
}

// Keeps the outer flag, so nested scopes restore it when they end.
CancelScope::CancelScope(const volatile LONG* flag) : m_previous(t_cancel) {
    t_cancel = flag;
}
CancelScope::~CancelScope() {
    t_cancel = m_previous;
}

struct ImageFormatRegistry::Module {
    std::wstring path;
    platform::UniqueModule library;
    ImageLoadInterface calls{};
    // Set once loading fails; the module is then never loaded again.
    bool unusable = false;
    // Kept under the lock; while it is above zero, UnloadAllLocked leaves every module in place.
    int decoding = 0; // decodes running outside the lock
};

struct ImageFormatRegistry::Mapping {
    std::wstring extension;
    Module* module;
    const ImageFormatEntry* format;
    // m_map is kept sorted by this order so that lookups can use lower_bound.
    bool operator<(const Mapping& other) const { return extension < other.extension; }
};

ImageFormatRegistry& ImageFormatRegistry::Instance() {
    // Created on first use and never deleted.
    static ImageFormatRegistry* registry = new ImageFormatRegistry();
    return *registry;
}

// The module beside the shell library is preferred. Next comes a path in the registry, used only
// when it is a REG_SZ value and the file exists. Otherwise the result is empty.
std::wstring ImageFormatRegistry::ChooseModulePath() {
    const std::wstring folder = platform::ModuleFolder(common::OwnInstance());
    if (!folder.empty()) {
        const std::wstring beside = folder + L"\\" + kModuleFile;
        if (platform::DevFileExists(beside.c_str())) return beside;
    }
    wchar_t configured[MAX_PATH];
    platform::RegistryKey key(HKEY_LOCAL_MACHINE, kSettingsKey);
    if (key.Open(nullptr, false) && key.ReadString(kModuleValue, configured, MAX_PATH) &&
        key.LastType() == REG_SZ && platform::DevFileExists(configured))
        return configured;
    return {};
}

// Expects the lock to be held. It only records the module and maps its extensions; the library
// itself is loaded later, by LoadLocked at the first decode.
bool ImageFormatRegistry::RegisterLocked(const std::wstring& path, const ImageFormatEntry* table) {
    auto module = std::make_unique<Module>();
    module->path = path;
    Module* entry = module.get();
    m_modules.push_back(std::move(module));
    for (const ImageFormatEntry* format = table; format->extensions; ++format) {
        std::vector<std::wstring> extensions;
        AddExtensions(*format, 32, &extensions);
        for (const std::wstring& extension : extensions) {
            Mapping mapping{extension, entry, format};
            // The insert point from lower_bound keeps m_map sorted.
            const auto at = std::lower_bound(m_map.begin(), m_map.end(), mapping);
            // The first module to name an extension keeps it.
            if (at != m_map.end() && at->extension == extension) continue;
            m_map.insert(at, mapping);
        }
    }
    return true;
}

// Only the first binding chooses and loads modules; later bindings just join m_bound.
bool ImageFormatRegistry::Bind(MemoryManager* memory) {
    ImageLock lock;
    m_bound.push_back(memory);
    if (m_bound.size() == 1) {
        // The module a binding chooses: the one beside the shell library, else the one the settings
        // name. Modules stay loaded between views (loading one for every view would cost its load
        // each time, and a module's runtime may keep what it allocated at load); another choice
        // than the loaded one replaces it.
        const std::wstring chosen = ChooseModulePath();
        // With no path chosen, the state matches only when no module is registered. Otherwise
        // there must be exactly one module, whose path equals the choice without case.
        const bool same = chosen.empty() ? m_modules.empty()
                                         : m_modules.size() == 1 &&
                                               _wcsicmp(m_modules[0]->path.c_str(), chosen.c_str()) == 0;
        if (!same) {
            UnloadAllLocked();
            if (!chosen.empty()) RegisterLocked(chosen, kImageFormats);
        }
        // Modules already loaded get the new manager now; ones loaded later get it in LoadLocked.
        for (auto& module : m_modules)
            if (module->library && module->calls.setMemoryManager) module->calls.setMemoryManager(memory);
    }
    std::wstring extension;
    // A sample path for looking up the jpg mapping. The result is true when some module claims jpg
    // and has not yet failed to load.
    Module* jpeg = ModuleFor(L"x.jpg", &extension);
    return jpeg && !jpeg->unusable;
}

void ImageFormatRegistry::Unbind(MemoryManager* memory) {
    ImageLock lock;
    const auto at = std::find(m_bound.begin(), m_bound.end(), memory);
    // A manager that was never bound is ignored.
    if (at == m_bound.end()) return;
    m_bound.erase(at);
    // The modules keep a manager that lives: another view's, or none until the next view binds.
    MemoryManager* next = m_bound.empty() ? nullptr : m_bound.front();
    for (auto& module : m_modules)
        if (module->library && module->calls.setMemoryManager) module->calls.setMemoryManager(next);
}

void ImageFormatRegistry::ReleaseModules() {
    ImageLock lock;
    // Modules are dropped only once no view remains bound.
    if (m_bound.empty()) UnloadAllLocked();
}

void ImageFormatRegistry::UnloadAllLocked() {
    const bool busy =
        std::any_of(m_modules.begin(), m_modules.end(), [](const auto& m) { return m->decoding > 0; });
    // When a decode is still running, nothing at all is unloaded.
    if (busy) return; // a decode still runs: its module stays
    for (auto& module : m_modules) {
        // Each loaded module's manager is cleared before the modules go. The map is cleared first
        // because its mappings point at those modules.
        if (module->library && module->calls.setMemoryManager) module->calls.setMemoryManager(nullptr);
    }
    m_map.clear();
    m_modules.clear();
}

ImageFormatRegistry::Module* ImageFormatRegistry::ModuleFor(const wchar_t* path, std::wstring* extension) {
    const wchar_t* dot = wcsrchr(path, L'.');
    // A slash or backslash after the last dot means the dot belongs to a folder name, so
    // "\\a.b\\file" has no extension. "photo.JPG" gives "jpg".
    if (!dot || wcspbrk(dot, L"\\/")) return nullptr;
    *extension = Lower(dot + 1);
    Mapping key{*extension, nullptr, nullptr};
    const auto at = std::lower_bound(m_map.begin(), m_map.end(), key);
    return at != m_map.end() && at->extension == *extension ? at->module : nullptr;
}

bool ImageFormatRegistry::LoadLocked(Module& module) {
    if (module.library) return true;
    if (module.unusable) return false;
    std::wstring host;
    // The device path is mapped to a host path before loading; when it cannot be mapped, nothing
    // is loaded and the module becomes unusable.
    if (platform::MapDevicePath(module.path.c_str(), &host))
        module.library.Reset(LoadLibraryExW(host.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    const auto getInterface =
        module.library
            ? platform::GetProc<GetImageLoadInterfaceFunction>(module.library.Get(), "VGetImageLoadInterface")
            : nullptr;
    const ImageLoadInterface* calls = getInterface ? getInterface() : nullptr;
    // A module of another size or version is treated as absent for the rest of the process.
    if (!calls || calls->size != sizeof(ImageLoadInterface) || calls->version != kImageLoadVersion ||
        !calls->createDecoder) {
        module.library.Reset();
        module.unusable = true;
        return false;
    }
    // The language entry is optional.
    if (const auto setLanguage = platform::GetProc<SetLanguageFunction>(module.library.Get(), "VSetLanguage"))
        setLanguage(common::LanguageId());
    module.calls = *calls;
    // Takes the first bound manager, the same one Unbind hands on.
    if (module.calls.setMemoryManager && !m_bound.empty()) module.calls.setMemoryManager(m_bound.front());
    // Gives the module ImageCancelCheck, so a decode can stop when the decoding thread's flag is
    // set.
    if (module.calls.setCancelCheck) module.calls.setCancelCheck(ImageCancelCheck);
    return true;
}

uint32_t ImageFormatRegistry::Decode(const wchar_t* path, BitmapSurface* image,
                                     const ImageDecodeOptions& options) {
    // Null inputs fail before any stream is opened.
    if (!path || !image) return kImageFailed;
    ShellStream* stream = nullptr;
    if (IsUrl(path)) {
        if (FAILED(common::OpenUrlStream(&stream, path, 30000))) stream = nullptr;
    } else {
        stream = OpenBufferedFileStream(path);
    }
    if (!stream) return kImageCannotOpen;
    const uint32_t result = DecodeStream(path, stream, image, options);
    // DecodeStream leaves the stream to its caller, so it is released here.
    stream->Release();
    return result;
}

uint32_t ImageFormatRegistry::DecodeStream(const wchar_t* path, ShellStream* stream, BitmapSurface* image,
                                           const ImageDecodeOptions& options) {
    if (!path || !stream || !image) return kImageFailed;
    Module* module = nullptr;
    decltype(ImageLoadInterface::createDecoder) create = nullptr;
    {
        ImageLock lock;
        std::wstring extension;
        // Modules stay loaded between views, but decode only for one: without a view, no manager.
        module = m_bound.empty() ? nullptr : ModuleFor(path, &extension);
        if (module && LoadLocked(*module)) {
            create = module->calls.createDecoder;
            // Counted under the lock, so UnloadAllLocked cannot free this module while the decode
            // below runs without it.
            ++module->decoding;
        }
    }
    if (!create) return kImageNoDecoder;

    ImageDecodeOptions call = options;
    // The copy carries its own size, whatever the caller put in options.
    call.size = sizeof(call);
    // Any of the bits 0x700 also sets kDecodeScaled.
    if (call.flags & 0x700) call.flags |= kDecodeScaled;
    uint32_t result = kImageFailed;
    ImageDecoder* decoder = nullptr;
    // When the module creates no decoder, the result stays kImageFailed.
    if (create(&decoder, path) && decoder) {
        result = decoder->Decode(stream, image, &call);
        // Any non-zero result is reported back to the decoder before it is released.
        if (result != 0) decoder->DecodeFailed();
        decoder->Release();
    }

    // The lock is taken again only to lower the count of running decodes.
    ImageLock lock;
    --module->decoding;
    return result;
}

} // namespace shell
