// The recycle bin's two settings under HKLM\Software\VENDRA\Shell.
#include "RecycleBin.h"
#include "Registry.h"

namespace shell {
namespace {

constexpr wchar_t kShellKey[] = L"Software\\VENDRA\\Shell";
constexpr wchar_t kDisableValue[] = L"RecycleBinDisable";
constexpr wchar_t kPercentageValue[] = L"RecycleBinPercDrive";

} // namespace

RecycleSettings LoadRecycleSettings() {
    RecycleSettings settings;
    common::RegistryKey key(HKEY_LOCAL_MACHINE, kShellKey);
    if (!key.Open(nullptr, false)) return settings;
    DWORD disabled = 0, percentage = settings.percentage;
    key.ReadDword(kDisableValue, &disabled);
    key.ReadDword(kPercentageValue, &percentage);
    settings.disabled = disabled != 0;
    // More than the whole volume means nothing more than the whole volume.
    settings.percentage = percentage > 100 ? 100 : percentage;
    return settings;
}

bool SaveRecycleSettings(const RecycleSettings& settings) {
    common::RegistryKey key(HKEY_LOCAL_MACHINE, kShellKey);
    return key.Open(nullptr, true) && key.WriteDword(kDisableValue, settings.disabled ? 1 : 0) &&
           key.WriteDword(kPercentageValue, settings.percentage);
}

} // namespace shell
