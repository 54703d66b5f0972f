// The outside encryption module (VCrypting.dll) as the shell binds it: its exports, the binding record
// handed to it, and where its file is looked for.
//
// Calling convention. The exports are plain C functions looked up by these undecorated names:
//   void*    VCryptCreate(void)
//   void     VCryptDestroy(void* context)
//   BOOL     VCryptGetPasswordDlg(CryptBinding* binding, BOOL encrypt, HWND owner, LPARAM reserved /* 0 */)
//   BOOL     VCryptSetEncryptionPath(void* context, wchar_t* path)   // rewrites `path` in place
//   BOOL     VCryptSetDecryptionPath(void* context, wchar_t* path)
//   uint32_t VCryptEncryptFile(void* context, const wchar_t* source, CryptBinding* binding,
//                              StdProgressInterface* progress /* or null */)
//   uint32_t VCryptDecryptFile(...same...)
//   void     VCryptGetErrString(uint32_t code, wchar_t* buffer, int chars /* 128 */)
// declared __cdecl. On x86-64 Windows there is one calling convention, so __cdecl and __stdcall name
// the same thing there and any module built for it matches; the declaration says what a 32-bit build
// would use. The reserved argument is pointer-sized so that all of its register is zero. Text is
// UTF-16. The path buffer handed to the Set*Path functions holds kCryptPathChars characters, far more
// than MAX_PATH, so a module that assumes MAX_PATH never writes past its end.
//
// Paths. The module opens and writes files itself, with the platform's own calls, so it is given host
// paths (platform::MapDevicePath), never device paths: a device path means nothing to a desktop file
// call. What it answers is mapped back onto the device for the shell's own checks and notifications.
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Progress.h"
#include "vshell/Types.h"

#include <stddef.h>
#include <string>

namespace shell {

struct CryptBinding;

typedef void*(__cdecl* VCryptCreateProc)();
typedef void(__cdecl* VCryptDestroyProc)(void* context);
typedef BOOL(__cdecl* VCryptGetPasswordDlgProc)(CryptBinding* binding, BOOL encrypt, HWND owner,
                                                LPARAM reserved);
typedef BOOL(__cdecl* VCryptSetPathProc)(void* context, wchar_t* path);
typedef uint32_t(__cdecl* VCryptFileProc)(void* context, const wchar_t* source, CryptBinding* binding,
                                          StdProgressInterface* progress);
typedef void(__cdecl* VCryptGetErrStringProc)(uint32_t code, wchar_t* buffer, int chars);

// Bytes at the module's disposal at the start of the record (its password dialog fills them, its file
// functions read them).
constexpr size_t kCryptModuleArea = 2564;
constexpr size_t kCryptPathChars = 2048;
constexpr int kCryptErrorChars = 128;

// The binding record. It is zero-filled before the module sees it; the fields after the module's area
// are natural C layout, so their offsets are those of the 32-bit record with pointers widened: the
// library handle at 2568 in both, the context at 2576 (x86-64) or 2572 (32-bit).
struct CryptBinding {
    uint8_t moduleArea[kCryptModuleArea];
    uint8_t removeOriginals; // always 1: encrypting and decrypting replace the original
    HMODULE library;         // a copy; EncryptionBinding owns the library
    void* context;           // VCryptCreate's answer
    VCryptCreateProc create;
    VCryptDestroyProc destroy;
    VCryptGetPasswordDlgProc getPasswordDlg;
    VCryptSetPathProc setEncryptionPath;
    VCryptSetPathProc setDecryptionPath;
    VCryptFileProc encryptFile;
    VCryptFileProc decryptFile;
    VCryptGetErrStringProc getErrString;
};
static_assert(offsetof(CryptBinding, removeOriginals) == 2564, "the module's area is 2564 bytes");
static_assert(offsetof(CryptBinding, library) == 2568, "the library handle follows the flag, aligned");
static_assert(offsetof(CryptBinding, context) == 2568 + sizeof(void*), "the context follows the handle");
static_assert(sizeof(CryptBinding) == 2568 + 10 * sizeof(void*), "handle, context and eight entry points");

// Module results of VCryptEncryptFile / VCryptDecryptFile that the shell gives a meaning to.
constexpr uint32_t kCryptDone = 0;
constexpr uint32_t kCryptSkipped = 1;
constexpr uint32_t kCryptSkippedToo = 2;
constexpr uint32_t kCryptCannotDeleteOriginal = 7;
constexpr uint32_t kCryptCancelled = 12000;
// The run's result when the module is missing or its password dialog was refused.
constexpr uint32_t kCryptUnavailable = 6000;

// The module's file: the `Library` value (REG_SZ) under HKLM\Software\Vendra\Explorer\Modules\Crypting
// when it names an existing file (a device or host path), else VCrypting.dll in the shell library's
// folder (which may not exist). Read again for every run, so that a module installed while the shell
// is loaded is found.
std::wstring CryptLibraryPath();

// The loaded module with its context and the record it was given: one per run.
class EncryptionBinding {
  public:
    EncryptionBinding();
    // Destroys the module's context, wipes the module's area (it holds what the password dialog
    // left there) and frees the library.
    ~EncryptionBinding();
    EncryptionBinding(const EncryptionBinding&) = delete;
    EncryptionBinding& operator=(const EncryptionBinding&) = delete;

    // Loads the library at `path` (device or host path), finds every export and creates the module's
    // context; false (nothing kept) when the file cannot be loaded or an export is missing.
    bool Load(const wchar_t* path);
    CryptBinding& Record() { return m_record; }
    // The module's text for a result code (empty when it has none).
    std::wstring ErrorText(uint32_t code);

  private:
    void Unload();

    platform::UniqueModule m_library;
    CryptBinding m_record;
    bool m_hasContext = false;
};

} // namespace shell
