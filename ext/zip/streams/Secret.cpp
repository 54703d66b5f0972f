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

bool SecretBytes::AssignUtf8(const wchar_t* password) {
    return AssignInCodePage(password, CP_UTF8);
}

bool SecretBytes::AssignInCodePage(const wchar_t* password, uint32_t codePage) {
    Wipe();
    if (!password || !*password) return true;
    const int length = static_cast<int>(wcslen(password));
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(codePage, flags, password, length, nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    // A character without a form would become '?': different passwords, one key.
    if (size <= 0 || lossy) return false;
    m_bytes.resize(static_cast<size_t>(size));
    WideCharToMultiByte(codePage, flags, password, length, reinterpret_cast<char*>(m_bytes.data()), size,
                        nullptr, nullptr);
    return true;
}

} // namespace zip
