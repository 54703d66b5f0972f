// The binding of the outside encryption module (VCrypting.dll) for one run of the engine, and the
// engine's step for CMD_ENCRYPT and CMD_DECRYPT. The module is not part of the system: when it is
// missing the run ends with 6000 after telling the user. CryptModule.h describes how it is called.
#pragma once

#include "CryptModule.h"
#include "CryptPrompts.h"
#include "services/engine/RunServices.h"

#include <memory>

namespace shell {

// Loads the module (the `Library` value under HKLM\Software\Vendra\Explorer\Modules\Crypting when it
// names an existing file, else VCrypting.dll beside the shell library) and lets it ask for the
// password: 0 with the binding, or 6000 (module missing, which is reported, or password refused).
uint32_t BindEncryption(HWND owner, bool encrypt, std::unique_ptr<EncryptionBinding>* binding);
uint32_t BindEncryption(HWND owner, bool encrypt, std::unique_ptr<EncryptionBinding>* binding,
                        CryptPrompts& prompts);

// Encrypts or decrypts every file of the run's work list through the module (folders are passed
// over). Each file's output path is the module's rewriting of the source's path; an output that
// exists is asked about and moved aside until the module has finished with it. Answers 12000 when
// the run was cancelled, else the last file's result (0 for a file done or skipped).
//
// `progress` is handed to the module, which then moves the bars itself; without it the main bar is
// advanced by each file's size once the module is done with it.
uint32_t RunEncryption(RunServices& run, EncryptionBinding& binding, bool encrypt);
uint32_t RunEncryption(RunServices& run, EncryptionBinding& binding, bool encrypt,
                       StdProgressInterface* progress, CryptPrompts& prompts);

// Frees what BindEncryption made (the module's context, the library).
void ReleaseEncryption(std::unique_ptr<EncryptionBinding>* binding);

} // namespace shell
