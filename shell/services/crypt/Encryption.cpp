// Binding and releasing the encryption module for a run.
#include "Encryption.h"

namespace shell {

// Shows the device's modal boxes; tests pass their own prompts to the other overload.
uint32_t BindEncryption(HWND owner, bool encrypt, std::unique_ptr<EncryptionBinding>* binding) {
    return BindEncryption(owner, encrypt, binding, DeviceCryptPrompts());
}

uint32_t BindEncryption(HWND owner, bool encrypt, std::unique_ptr<EncryptionBinding>* binding,
                        CryptPrompts& prompts) {
    if (!binding) return ERROR_INVALID_PARAMETER;
    // Cleared first, so any failure below leaves the caller with no binding rather than an earlier
    // one.
    binding->reset();
    auto made = std::make_unique<EncryptionBinding>();
    const std::wstring path = CryptLibraryPath();
    if (!made->Load(path.c_str())) {
        prompts.ReportModuleMissing(owner);
        return kCryptUnavailable;
    }
    CryptBinding& record = made->Record();
    // A refused password also ends with kCryptUnavailable, but shows no box; made is dropped on
    // return.
    if (!record.getPasswordDlg(&record, encrypt ? TRUE : FALSE, owner, 0)) return kCryptUnavailable;
    *binding = std::move(made);
    return 0;
}

void ReleaseEncryption(std::unique_ptr<EncryptionBinding>* binding) {
    if (binding) binding->reset();
}

} // namespace shell
