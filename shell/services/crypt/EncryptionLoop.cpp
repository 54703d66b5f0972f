// The engine's step for CMD_ENCRYPT and CMD_DECRYPT: each file of the work list through the module.
#include "Encryption.h"
#include "ArchiveProxy.h"
#include "ExistingOutput.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "vshell/Operations.h"

#include <string.h>
#include <wchar.h>

namespace shell {
namespace {

// The device path of a host path the module answered: inside the device root it becomes "\"-rooted;
// anything else passes unchanged, as the file wrappers let drive-letter paths pass.
std::wstring DevicePathOfHost(const wchar_t* host) {
    std::wstring plain = host;
    if (plain.rfind(L"\\\\?\\", 0) == 0 && plain.size() > 5 && plain[5] == L':') plain.erase(0, 4);
    const std::wstring root = platform::DeviceRoot();
    if (plain.size() < root.size() || _wcsnicmp(plain.c_str(), root.c_str(), root.size()) != 0) return host;
    if (plain.size() == root.size()) return L"\\";
    if (plain[root.size()] != L'\\') return host;
    return plain.substr(root.size());
}

uint64_t SizeOf(const CeFindData& data) {
    return (static_cast<uint64_t>(data.sizeHigh) << 32) | data.sizeLow;
}

class EncryptionRun {
  public:
    EncryptionRun(RunServices& run, EncryptionBinding& binding, bool encrypt, StdProgressInterface* progress,
                  CryptPrompts& prompts)
        : m_run(run), m_record(binding.Record()), m_binding(binding), m_encrypt(encrypt),
          m_progress(progress), m_prompts(prompts), m_random(GetTickCount()) {}

    uint32_t Run() {
        DynPidlArray* list = m_run.WorkList();
        if (!list) return 0;
        const PidlVector* work = VectorOf(list);
        uint32_t result = 0;
        for (int i = 0; i < work->count && !m_run.Cancelled(); ++i) {
            PIDL item = work->items[i];
            if (!item || IsFolderItem(item)) continue;
            result = ProcessFile(item);
        }
        if (m_run.Cancelled()) return kCryptCancelled;
        if (m_skipped > 0)
            m_prompts.ShowSummary(m_run.Owner(), CryptSummaryText(m_encrypt, m_done, m_skipped).c_str());
        return result;
    }

  private:
    UINT FailureMessage() const { return m_encrypt ? IDS_CANNOT_ENCRYPT : IDS_CANNOT_DECRYPT; }

    uint32_t Fail(UINT message, const wchar_t* path, uint32_t code, const wchar_t* detail) {
        m_run.ReportFailure(message, path, code, detail);
        m_run.CountFailed(code);
        return code;
    }

    // Without a progress object for the module the main bar is ours to advance, file by file.
    void Advance(const wchar_t* source, const wchar_t* output, uint64_t bytes) {
        if (m_progress || m_run.Cancelled()) return;
        if (!m_run.Progress(source, output, bytes)) m_run.Cancel();
    }

    uint32_t ProcessFile(PIDL item) {
        wchar_t source[kCryptPathChars] = L"";
        if (!item->handler || !item->handler->GetDisplayName(item, kShowFullPath, source, kCryptPathChars) ||
            !source[0])
            return Fail(FailureMessage(), L"", ERROR_BAD_PATHNAME, nullptr);
        std::wstring hostSource;
        if (!platform::MapDevicePath(source, &hostSource))
            return Fail(FailureMessage(), source, GetLastError(), nullptr);
        if (hostSource.size() >= kCryptPathChars)
            return Fail(FailureMessage(), source, ERROR_FILENAME_EXCED_RANGE, nullptr);
        CeFindData sourceData = {};
        const bool haveSourceData = platform::DevFindFirstEntry(source, &sourceData);
        const uint64_t bytes = haveSourceData ? SizeOf(sourceData) : 0;

        wchar_t hostOutput[kCryptPathChars];
        wcscpy(hostOutput, hostSource.c_str());
        const VCryptSetPathProc setPath = m_encrypt ? m_record.setEncryptionPath : m_record.setDecryptionPath;
        const BOOL wanted = setPath(m_record.context, hostOutput);
        hostOutput[kCryptPathChars - 1] = 0;
        if (!wanted) {
            // Not for the module (already encrypted, or not encrypted): counted in the summary.
            ++m_skipped;
            m_run.CountSkipped();
            Advance(source, source, bytes);
            return 0;
        }
        if (!hostOutput[0]) return Fail(FailureMessage(), source, ERROR_BAD_PATHNAME, nullptr);
        const std::wstring output = DevicePathOfHost(hostOutput);
        if (!m_run.Progress(source, output.c_str(), 0)) {
            m_run.Cancel();
            return kCryptCancelled;
        }

        // A module that writes the output over its own source needs no room made for it.
        const bool inPlace = _wcsicmp(hostSource.c_str(), hostOutput) == 0;
        AsideFile aside;
        CeFindData existing = {};
        const bool outputExisted = !inPlace && platform::DevFindFirstEntry(output.c_str(), &existing);
        if (outputExisted) {
            if (!m_encrypt) TheArchiveProxy()->ReleaseBeforeChange(nullptr, output.c_str());
            uint32_t failure = 0;
            switch (PrepareReplace(m_run, m_prompts, output.c_str(), existing,
                                   haveSourceData ? &sourceData : nullptr, &aside, m_random, &failure)) {
            case ReplaceOutcome::GoOn:
                break;
            case ReplaceOutcome::Skipped:
                m_run.CountSkipped();
                Advance(source, output.c_str(), bytes);
                return m_run.Cancelled() ? kCryptCancelled : 0;
            case ReplaceOutcome::Failed:
                m_run.CountFailed(failure);
                Advance(source, output.c_str(), bytes);
                return failure;
            }
        }
        if (m_encrypt) TheArchiveProxy()->ReleaseBeforeChange(item, source);

        const VCryptFileProc work = m_encrypt ? m_record.encryptFile : m_record.decryptFile;
        const uint32_t result = work(m_record.context, hostSource.c_str(), &m_record, m_progress);
        // The source is the only copy of its data until the output is known good: whatever the module
        // answered, an output is never deleted while its source is gone.
        const bool sourceRemains = platform::DevPathExists(source);
        if (aside.Pending()) {
            aside.Settle(result == kCryptDone, sourceRemains);
        } else if (result != kCryptDone && !outputExisted && !inPlace && sourceRemains &&
                   platform::DevFileExists(output.c_str())) {
            // What a failed module left behind (there was no file of that name before).
            platform::DevDeleteFile(output.c_str());
        }

        switch (result) {
        case kCryptDone:
            ++m_done;
            m_run.CountDone();
            if (!inPlace && !sourceRemains) m_run.Notify(SHCNE_DELETE, source, nullptr, NamespaceOf(item));
            m_run.Notify(SHCNE_UPDATEITEM, output.c_str(), nullptr, NamespaceOf(item));
            break;
        case kCryptSkipped:
        case kCryptSkippedToo:
            ++m_skipped;
            m_run.CountSkipped();
            break;
        case kCryptCancelled:
            m_run.Cancel();
            return kCryptCancelled;
        case kCryptCannotDeleteOriginal:
            // The module's own code, not the platform's error 7: its text is the module's.
            Fail(IDS_CANNOT_DELETE_FILE, source, result, m_binding.ErrorText(result).c_str());
            break;
        default:
            Fail(FailureMessage(), source, result, m_binding.ErrorText(result).c_str());
            break;
        }
        Advance(source, output.c_str(), bytes);
        return result == kCryptSkipped || result == kCryptSkippedToo ? 0 : result;
    }

    RunServices& m_run;
    CryptBinding& m_record;
    EncryptionBinding& m_binding;
    const bool m_encrypt;
    StdProgressInterface* const m_progress;
    CryptPrompts& m_prompts;
    std::minstd_rand m_random; // seeded once per run
    uint32_t m_done = 0;
    uint32_t m_skipped = 0; // files the module passed over, for the summary
};

} // namespace

uint32_t RunEncryption(RunServices& run, EncryptionBinding& binding, bool encrypt) {
    return RunEncryption(run, binding, encrypt, nullptr, DeviceCryptPrompts());
}

uint32_t RunEncryption(RunServices& run, EncryptionBinding& binding, bool encrypt,
                       StdProgressInterface* progress, CryptPrompts& prompts) {
    return EncryptionRun(run, binding, encrypt, progress, prompts).Run();
}

} // namespace shell
