// Language module selection and string lookup.
#include "Language.h"
#include "Registry.h"
#include "module/Module.h"

#include <stdlib.h>

#include <string>

namespace common {
namespace {

HINSTANCE g_own = nullptr;
HINSTANCE g_resources = nullptr;
// Freed by UnloadLanguageModule alone, not by an owner: a static owner would free it while the
// process ends, from inside DllMain.
HMODULE g_loaded = nullptr;
LANGID g_language = 1033;
// One buffer per thread: a loader thread and the user-interface thread never overwrite each other's text.
thread_local wchar_t g_shared[255];
UiLanguageSource g_uiLanguage = nullptr;

std::wstring LanguageFile(HINSTANCE own, const wchar_t* modulePath, LANGID language) {
    std::wstring file;
    if (!modulePath || modulePath == kOwnFileName) {
        file = platform::ModuleFileName(own);
    } else if (modulePath[0] == L'\\') {
        file = modulePath;
    } else {
        const std::wstring folder = platform::ModuleFolder(own);
        file = folder.empty() ? std::wstring(modulePath) : folder + L"\\" + modulePath;
    }
    const size_t dot = file.find_last_of(L'.');
    const size_t slash = file.find_last_of(L'\\');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) file.resize(dot);
    wchar_t suffix[16];
    wsprintfW(suffix, L".%04x.mui", language);
    return file + suffix;
}

HMODULE LoadDataFile(const std::wstring& file) {
    return LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// VSHELL_LANGID_<component> (hexadecimal) in the environment stands for the component's LangID
// value in this process, as VSHELL_DEVICE_ROOT stands for the device root: test runs and demos pin a
// language with it without touching the machine's registry.
bool EnvironmentLangId(const wchar_t* component, DWORD* value) {
    wchar_t text[16] = L"";
    const DWORD length =
        GetEnvironmentVariableW((std::wstring(L"VSHELL_LANGID_") + component).c_str(), text, 16);
    if (length == 0 || length >= 16) return false;
    wchar_t* end = nullptr;
    const unsigned long parsed = wcstoul(text, &end, 16);
    if (end == text || *end) return false;
    *value = static_cast<DWORD>(parsed);
    return true;
}

LANGID UserInterfaceLanguage() {
    return g_uiLanguage ? g_uiLanguage() : GetUserDefaultUILanguage();
}

// The module of the user's interface language, or of its primary language's default variant; null
// when neither is there or the language is the built-in one (then `language` is the built-in one).
HMODULE LoadUiLanguageModule(HINSTANCE own, const wchar_t* modulePath, LANGID builtInLanguage,
                             LANGID* language) {
    const LANGID ui = UserInterfaceLanguage();
    *language = builtInLanguage;
    if (ui == 0 || ui == builtInLanguage || modulePath == kNoLanguageModule) return nullptr;
    // Chinese variants go by their script: Singapore writes Simplified Chinese, as the mainland does.
    const LANGID variant =
        ui == MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE)
            ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)
            : MAKELANGID(PRIMARYLANGID(ui), SUBLANG_DEFAULT);
    for (LANGID candidate : {ui, variant}) {
        if (candidate == builtInLanguage) return nullptr;
        if (HMODULE module = LoadDataFile(LanguageFile(own, modulePath, candidate))) {
            *language = candidate;
            return module;
        }
    }
    return nullptr;
}

} // namespace

void SetUiLanguageSource(UiLanguageSource source) {
    g_uiLanguage = source;
}

void LoadLanguageModule(HINSTANCE own, const wchar_t* component, const wchar_t* modulePath,
                        LANGID builtInLanguage) {
    UnloadLanguageModule();
    g_own = own;
    g_resources = own;
    g_language = builtInLanguage;
    DWORD value = 0;
    const bool chosen =
        component &&
        (EnvironmentLangId(component, &value) ||
         ReadDwordValue(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Vendra\\") + component).c_str(),
                        L"LangID", &value));
    if (!chosen) {
        // No setting: the desktop's own language when its module is installed, else the built-in texts.
        g_loaded = LoadUiLanguageModule(own, modulePath, builtInLanguage, &g_language);
        if (g_loaded) g_resources = reinterpret_cast<HINSTANCE>(g_loaded);
        return;
    }
    g_language = static_cast<LANGID>(value & 0xFFFF);
    if (g_language == 0) g_language = 1033;
    if (modulePath == kNoLanguageModule || g_language == builtInLanguage) return;

    g_loaded = LoadDataFile(LanguageFile(own, modulePath, g_language));
    if (!g_loaded && g_language != 0x0409 && builtInLanguage != 0x0409)
        g_loaded = LoadDataFile(LanguageFile(own, modulePath, 0x0409));
    if (g_loaded) g_resources = reinterpret_cast<HINSTANCE>(g_loaded);
}

void UnloadLanguageModule() {
    if (g_loaded) FreeLibrary(g_loaded);
    g_loaded = nullptr;
    g_resources = g_own;
}

HINSTANCE OwnInstance() {
    return g_own;
}
HINSTANCE ResourceModule() {
    return g_resources ? g_resources : g_own;
}
LANGID LanguageId() {
    return g_language;
}

namespace {

wchar_t* LoadFrom(HINSTANCE module, UINT id, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    // The string's length comes first: the text is cut, never left unterminated.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return buffer;
    const int copy = length < size - 1 ? length : size - 1;
    memcpy(buffer, text, copy * sizeof(wchar_t));
    buffer[copy] = 0;
    return buffer;
}

} // namespace

wchar_t* LoadStr(UINT id, wchar_t* buffer, int size) {
    return LoadFrom(ResourceModule(), id, buffer, size);
}

const wchar_t* LoadStrShared(UINT id) {
    return LoadStr(id, g_shared, 255);
}

wchar_t* LoadOwnStr(UINT id, wchar_t* buffer, int size) {
    return LoadFrom(g_own, id, buffer, size);
}

} // namespace common
