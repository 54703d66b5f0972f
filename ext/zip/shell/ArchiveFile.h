// One open archive file, shared by every item and folder of that archive. The registry owns it
// until the module is destroyed; users take it with Acquire and give it back with Release, and the
// registry closes the file once nobody used it for a while (it opens again on the next Acquire).
//
// The operations keep the order of the archive object's table: ZIP archives implement all of them,
// read-only kinds answer the changing ones with "not supported". Results are the archive library's
// (zip::Status): 0, Win32 codes, ZIP_E_*.
#pragma once

#include "archive/FileDriver.h"

#include <string>
#include <windows.h>

struct StdProgressInterface;

namespace zipshell {

// Capability bits.
constexpr uint32_t kCanCreate = 0x1; // entries and folders can be created, renamed, dropped into
constexpr uint32_t kCanDeleteEntries = 0x2;
constexpr uint32_t kCanMoveEntries = 0x4;
constexpr uint32_t kCanEditComment = 0x10;

// Encryption of new entries.
constexpr int kEncryptNone = 0;
constexpr int kEncryptStandard = 1;
constexpr int kEncryptAes = 2;

class ArchiveFile {
  public:
    virtual void Destroy() = 0;
    virtual zip::Status Acquire() = 0;
    virtual void Release() = 0;
    virtual uint32_t Capabilities() = 0;
    virtual const std::wstring& Path() = 0;
    virtual bool IsOpen() = 0;
    virtual void SetCompressionLevel(int level) = 0;
    virtual zip::Status BeginUpdate() = 0;
    // `ok` false discards the update. With a progress window the commit shows its percentage and
    // stops when the user cancels.
    virtual zip::Status Commit(bool ok, StdProgressInterface* progress) = 0;
    virtual zip::Status Open(const std::wstring& path, uint32_t codePage) = 0;
    virtual zip::Status FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** find) = 0;
    virtual zip::Status FindNext(zip::FindHandle* find, wchar_t* name, uint32_t capacity, zip::EntryInfo* info) = 0;
    virtual zip::Status FindClose(zip::FindHandle* find) = 0;
    virtual zip::Status OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                                  zip::ByteStream** stream) = 0;
    // `abort` drops an entry being written instead of finishing it.
    virtual zip::Status CloseEntry(zip::ByteStream* stream, bool abort) = 0;
    virtual zip::Status Reserved15() = 0;
    virtual zip::Status Reserved16() = 0;
    virtual zip::Status Delete(const wchar_t* path) = 0;
    virtual zip::Status Rename(const wchar_t* oldPath, const wchar_t* newPath) = 0;
    virtual zip::Status Close() = 0;
    virtual void Reserved20() = 0;

    // State the table does not cover.
    int UseCount() const { return m_uses; }
    DWORD LastUse() const { return m_lastUse; }
    // The password for reading and writing encrypted entries ("" none), and whether it is kept.
    std::wstring password;
    bool rememberPassword = false;
    // Wipes the password's characters before letting it go.
    void ForgetPassword() {
        if (!password.empty()) SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
        password.clear();
    }
    int encryption = kEncryptNone; // for new entries
    int aesStrength = 1;           // 1 to 3

  protected:
    int m_uses = 0;
    DWORD m_lastUse = 0;
};

} // namespace zipshell
