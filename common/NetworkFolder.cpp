// The device names its network folder in the system's language; a localized candidate counts only
// when such a folder exists.
#include "NetworkFolder.h"
#include "device/Device.h"

#include <windows.h>

namespace common {
namespace {

struct LocalizedName {
    const wchar_t* language;
    const wchar_t* folder;
};

const LocalizedName kLocalizedNames[] = {
    {L"German", L"\\Netzwerk"},
    {L"French", L"\\R\u00E9seau"},
    {L"Italian", L"\\Rete"},
    {L"Spanish", L"\\Red"},
    {L"Portuguese", L"\\Rede"},
    {L"Japanese", L"\\\uFF88\uFF6F\uFF84\uFF9C\uFF70\uFF78"},
    {L"Chinese", L"\\\u7DB2\u8DEF"},
};

const wchar_t* ComputeName() {
    wchar_t language[64] = {};
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, 64);
    for (const auto& candidate : kLocalizedNames) {
        if (_wcsicmp(language, candidate.language) != 0) continue;
        if (platform::DevFolderExists(candidate.folder)) return candidate.folder;
        break;
    }
    return L"\\Network";
}

} // namespace

const wchar_t* NetworkFolderName() {
    static const wchar_t* name = ComputeName();
    return name;
}

} // namespace common
