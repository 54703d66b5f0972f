// A stand-in for the outside encryption module, with its exports. It reads the binding record by the
// offsets an outside module would know (not through the shell's header), so a layout the real module
// would not understand fails here too. Its "encryption" is a header and an XOR with the byte the
// password dialog left in the module's area. Tests set its answers and read what it saw through
// FakeCryptState.
#include <windows.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

struct FakeCryptRule {
    wchar_t name[64];    // the source's file name the rule is for
    uint32_t result;     // what EncryptFile / DecryptFile answer
    uint32_t written;    // output left behind: 0 none, 1 half of it, 2 all of it (the source is kept)
    uint32_t refusePath; // SetEncryptionPath / SetDecryptionPath answer false
};

struct FakeCryptCalls {
    int32_t passwordAnswer; // what the password dialog answers
    uint8_t key;            // the "password" the dialog leaves in the module's area
    int32_t passwordCalls;
    int32_t lastEncryptFlag;
    HWND lastOwner;
    intptr_t lastReserved;
    int32_t created;
    int32_t destroyed;
    int32_t fileCalls;
    int32_t recordMismatches; // calls whose record lacked flag 1, this library or the context
    void* lastProgress;
    wchar_t lastSource[520];
    int32_t ruleCount;
    FakeCryptRule rules[8];
};

namespace {

FakeCryptCalls g_calls = {};
int g_context = 0; // the context's address is what the module hands out

// The record after the module's 2564 bytes: the flag, then pointer-sized fields in natural alignment.
constexpr size_t kFlagOffset = 2564;
constexpr size_t kLibraryOffset = 2568;
constexpr size_t kContextOffset = kLibraryOffset + sizeof(void*);
constexpr char kKeyMagic[] = "FAKEKEY";
constexpr char kHeader[4] = {'F', 'C', 'R', 'Y'};
constexpr wchar_t kSuffix[] = L".enc";
constexpr size_t kSuffixChars = 4;

HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &module);
    return module;
}

void CheckRecord(const uint8_t* record, void* context) {
    HMODULE library;
    void* stored;
    memcpy(&library, record + kLibraryOffset, sizeof(library));
    memcpy(&stored, record + kContextOffset, sizeof(stored));
    if (record[kFlagOffset] != 1 || library != OwnModule() || stored != context) ++g_calls.recordMismatches;
}

const FakeCryptRule* RuleFor(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    const wchar_t* name = slash ? slash + 1 : path;
    for (int i = 0; i < g_calls.ruleCount && i < 8; ++i)
        if (_wcsicmp(g_calls.rules[i].name, name) == 0) return &g_calls.rules[i];
    return nullptr;
}

bool EndsWithSuffix(const wchar_t* path) {
    const size_t length = wcslen(path);
    return length > kSuffixChars && _wcsicmp(path + length - kSuffixChars, kSuffix) == 0;
}

bool ReadAll(const wchar_t* path, std::vector<char>* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    bytes->resize(size);
    DWORD read = 0;
    const bool ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
    CloseHandle(file);
    return ok;
}

bool WriteAll(const wchar_t* path, const std::vector<char>& bytes, size_t count) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        count == 0 ||
        (WriteFile(file, bytes.data(), static_cast<DWORD>(count), &written, nullptr) && written == count);
    CloseHandle(file);
    return ok;
}

uint32_t Transform(void* context, const wchar_t* source, const uint8_t* record, void* progress,
                   bool encrypt) {
    ++g_calls.fileCalls;
    g_calls.lastProgress = progress;
    wcsncpy(g_calls.lastSource, source ? source : L"", 519);
    CheckRecord(record, context);
    if (!source || memcmp(record, kKeyMagic, sizeof(kKeyMagic)) != 0) return 99;
    const uint8_t key = record[sizeof(kKeyMagic)];

    std::wstring output = source;
    if (encrypt) {
        if (EndsWithSuffix(source)) return 1;
        output += kSuffix;
    } else {
        if (!EndsWithSuffix(source)) return 1;
        output.resize(output.size() - kSuffixChars);
    }
    std::vector<char> bytes;
    if (!ReadAll(source, &bytes)) return 3;
    std::vector<char> result;
    if (encrypt) {
        result.assign(kHeader, kHeader + 4);
        for (char c : bytes)
            result.push_back(static_cast<char>(c ^ key));
    } else {
        if (bytes.size() < 4 || memcmp(bytes.data(), kHeader, 4) != 0) return 2;
        for (size_t i = 4; i < bytes.size(); ++i)
            result.push_back(static_cast<char>(bytes[i] ^ key));
    }

    if (const FakeCryptRule* rule = RuleFor(source)) {
        if (rule->written)
            WriteAll(output.c_str(), result, rule->written == 1 ? result.size() / 2 : result.size());
        return rule->result;
    }
    if (!WriteAll(output.c_str(), result, result.size())) return 80;
    if (record[kFlagOffset] && !DeleteFileW(source)) return 7;
    return 0;
}

} // namespace

extern "C" {

__declspec(dllexport) FakeCryptCalls* FakeCryptState() {
    return &g_calls;
}

__declspec(dllexport) void* __cdecl VCryptCreate() {
    ++g_calls.created;
    return &g_context;
}

__declspec(dllexport) void __cdecl VCryptDestroy(void* context) {
    if (context == &g_context) ++g_calls.destroyed;
}

__declspec(dllexport) BOOL
    __cdecl VCryptGetPasswordDlg(uint8_t* record, BOOL encrypt, HWND owner, LPARAM reserved) {
    ++g_calls.passwordCalls;
    g_calls.lastEncryptFlag = encrypt;
    g_calls.lastOwner = owner;
    g_calls.lastReserved = reserved;
    CheckRecord(record, &g_context);
    if (!g_calls.passwordAnswer) return FALSE;
    memcpy(record, kKeyMagic, sizeof(kKeyMagic));
    record[sizeof(kKeyMagic)] = g_calls.key;
    return TRUE;
}

__declspec(dllexport) BOOL __cdecl VCryptSetEncryptionPath(void*, wchar_t* path) {
    const FakeCryptRule* rule = RuleFor(path);
    if ((rule && rule->refusePath) || EndsWithSuffix(path)) return FALSE;
    wcscat(path, kSuffix);
    return TRUE;
}

__declspec(dllexport) BOOL __cdecl VCryptSetDecryptionPath(void*, wchar_t* path) {
    const FakeCryptRule* rule = RuleFor(path);
    if ((rule && rule->refusePath) || !EndsWithSuffix(path)) return FALSE;
    path[wcslen(path) - kSuffixChars] = 0;
    return TRUE;
}

__declspec(dllexport) uint32_t
    __cdecl VCryptEncryptFile(void* context, const wchar_t* source, uint8_t* record, void* progress) {
    return Transform(context, source, record, progress, true);
}

__declspec(dllexport) uint32_t
    __cdecl VCryptDecryptFile(void* context, const wchar_t* source, uint8_t* record, void* progress) {
    return Transform(context, source, record, progress, false);
}

__declspec(dllexport) void __cdecl VCryptGetErrString(uint32_t code, wchar_t* buffer, int chars) {
    if (buffer && chars > 0) swprintf(buffer, chars, L"fake error %u", code);
}

} // extern "C"
