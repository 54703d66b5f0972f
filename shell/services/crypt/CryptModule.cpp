// Finding and loading the encryption module.
#include "CryptModule.h"
#include "Language.h"
#include "device/Device.h"
#include "module/Module.h"
#include "registry/RegistryKey.h"
#include "vshell/Extension.h"

#include <string.h>

namespace shell {
namespace {

constexpr wchar_t kModuleFile[] = L"VCrypting.dll";

// The `Library` value, a REG_SZ only.
std::wstring ReadLibraryValue() {
    wchar_t path[MAX_PATH];
    platform::RegistryKey key(HKEY_LOCAL_MACHINE, VSHELL_MODULES_KEY);
    if (!key.Open(L"Crypting", false) || !key.ReadString(L"Library", path, MAX_PATH)) return {};
    return key.LastType() == REG_SZ ? std::wstring(path) : std::wstring();
}

} // namespace

std::wstring CryptLibraryPath() {
    const std::wstring configured = ReadLibraryValue();
    if (!configured.empty() && platform::DevFileExists(configured.c_str())) return configured;
    const std::wstring folder = platform::ModuleFolder(common::OwnInstance());
    return folder.empty() ? std::wstring() : folder + L"\\" + kModuleFile;
}

EncryptionBinding::EncryptionBinding() {
    memset(&m_record, 0, sizeof(m_record));
    m_record.removeOriginals = 1;
}

EncryptionBinding::~EncryptionBinding() {
    Unload();
}

void EncryptionBinding::Unload() {
    if (m_hasContext && m_record.destroy) m_record.destroy(m_record.context);
    m_hasContext = false;
    SecureZeroMemory(&m_record, sizeof(m_record));
    m_record.removeOriginals = 1;
    m_library.Reset();
}

bool EncryptionBinding::Load(const wchar_t* path) {
    Unload();
    std::wstring host;
    if (!path || !path[0] || !platform::MapDevicePath(path, &host)) return false;
    // The module's own dependencies are looked for beside it, not beside the host program.
    m_library.Reset(LoadLibraryExW(host.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m_library) return false;
    const HMODULE library = m_library.Get();
    CryptBinding& r = m_record;
    r.create = platform::GetProc<VCryptCreateProc>(library, "VCryptCreate");
    r.destroy = platform::GetProc<VCryptDestroyProc>(library, "VCryptDestroy");
    r.getPasswordDlg = platform::GetProc<VCryptGetPasswordDlgProc>(library, "VCryptGetPasswordDlg");
    r.setEncryptionPath = platform::GetProc<VCryptSetPathProc>(library, "VCryptSetEncryptionPath");
    r.setDecryptionPath = platform::GetProc<VCryptSetPathProc>(library, "VCryptSetDecryptionPath");
    r.encryptFile = platform::GetProc<VCryptFileProc>(library, "VCryptEncryptFile");
    r.decryptFile = platform::GetProc<VCryptFileProc>(library, "VCryptDecryptFile");
    r.getErrString = platform::GetProc<VCryptGetErrStringProc>(library, "VCryptGetErrString");
    // A library without all of them is not the module: calling a missing entry would crash the host.
    if (!r.create || !r.destroy || !r.getPasswordDlg || !r.setEncryptionPath || !r.setDecryptionPath ||
        !r.encryptFile || !r.decryptFile || !r.getErrString) {
        Unload();
        return false;
    }
    r.library = library;
    r.context = r.create();
    m_hasContext = true;
    return true;
}

std::wstring EncryptionBinding::ErrorText(uint32_t code) {
    if (!m_record.getErrString) return {};
    // One character more than the module is told of, so that the text ends even if it fills all 128.
    wchar_t text[kCryptErrorChars + 1] = {};
    m_record.getErrString(code, text, kCryptErrorChars);
    text[kCryptErrorChars] = 0;
    return text;
}

} // namespace shell
