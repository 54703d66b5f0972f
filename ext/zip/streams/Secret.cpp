// The conversion buffer is sized to the password and wiped with it.
#include "streams/Secret.h"

#include <string.h>
#include <windows.h>

namespace zip {

void SecretBytes::Wipe() {
    if (!m_bytes.empty()) SecureZeroMemory(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

void SecretBytes::Assign(const uint8_t* bytes, size_t size) {
    Wipe();
    m_bytes.resize(size);
    if (size) memcpy(m_bytes.data(), bytes, size);
}

bool SecretBytes::AssignPassword(const wchar_t* password) {
    Wipe();
    if (!password || !*password) return true;
    const int length = static_cast<int>(wcslen(password));
    // A character without a form in the ANSI code page would become '?', and different passwords
    // would make the same key: such passwords are taken as UTF-8 instead.
    UINT codePage = CP_ACP;
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(codePage, flags, password, length, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        codePage = CP_UTF8;
        flags = 0;
        size = WideCharToMultiByte(codePage, flags, password, length, nullptr, 0, nullptr, nullptr);
    }
    if (size <= 0) return false;
    m_bytes.resize(static_cast<size_t>(size));
    WideCharToMultiByte(codePage, flags, password, length, reinterpret_cast<char*>(m_bytes.data()), size,
                        nullptr, nullptr);
    return true;
}

} // namespace zip
