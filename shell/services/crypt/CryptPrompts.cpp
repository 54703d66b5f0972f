// The boxes of encryption and the summary's text.
#include "CryptPrompts.h"
#include "services/ConfirmTexts.h"
#include "services/ErrorBox.h"
#include "Language.h"
#include "ShellResources.h"
#include "pocketshell/PocketShell.h"

namespace shell {
namespace {

// Each box loads its title, text and button labels from the string resources and shows them
// through the device message box.
class DevicePrompts final : public CryptPrompts {
  public:
    void ReportModuleMissing(HWND) override {
        // The error box finds its owner itself (the active window), as every report of a run does.
        ReportOperationError(IDS_CRYPT_MISSING, nullptr, nullptr, kNoErrorDetail, false);
    }

    // True only for Yes; No and any other answer keep the file.
    bool AskWriteOverRom(HWND owner, const wchar_t* path) override {
        wchar_t format[256], title[64], yes[32], no[32];
        common::LoadStr(IDS_OVERWRITE_ROM, format, 256);
        common::LoadStr(IDS_WARNING, title, 64);
        platform::MessageBoxLabels labels;
        labels.yes = common::LoadStr(IDS_BUTTON_YES, yes, 32);
        labels.no = common::LoadStr(IDS_BUTTON_NO, no, 32);
        const std::wstring text = FormatWithText(format, path);
        return platform::DeviceMessageBox(owner, text.c_str(), title,
                                          MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST, &labels) == IDYES;
    }

    void ShowSummary(HWND owner, const wchar_t* text) override {
        wchar_t title[64], ok[32];
        common::LoadStr(IDS_CRYPT_TITLE, title, 64);
        platform::MessageBoxLabels labels;
        labels.ok = common::LoadStr(IDS_BUTTON_OK, ok, 32);
        platform::DeviceMessageBox(owner, text, title, MB_OK | MB_ICONINFORMATION, &labels);
    }
};

} // namespace

// One instance for the process, made on the first call.
CryptPrompts& DeviceCryptPrompts() {
    static DevicePrompts prompts;
    return prompts;
}

// Only the first "%d" takes the number, and "%%" becomes "%". Anything else, a second "%d"
// included, is copied as it stands: "%d of %d%%" with 5 gives "5 of %d%". A null format gives an
// empty text.
std::wstring FormatWithCount(const wchar_t* format, uint32_t number) {
    std::wstring result;
    if (!format) return result;
    bool inserted = false;
    // A "%" at the end meets the terminator as its next character and is copied as it is.
    for (const wchar_t* at = format; *at; ++at) {
        if (at[0] == L'%' && at[1] == L'%') {
            result += L'%';
            ++at;
        } else if (at[0] == L'%' && at[1] == L'd' && !inserted) {
            result += std::to_wstring(number);
            inserted = true;
            ++at;
        } else {
            result += *at;
        }
    }
    return result;
}

// For example, encrypting with done 3 and skipped 1 fills the two loaded formats with 3 and 1.
std::wstring CryptSummaryText(bool encrypt, uint32_t done, uint32_t skipped) {
    wchar_t doneFormat[128], skippedFormat[128];
    common::LoadStr(encrypt ? IDS_CRYPT_DONE_ENCRYPT : IDS_CRYPT_DONE_DECRYPT, doneFormat, 128);
    common::LoadStr(encrypt ? IDS_CRYPT_SKIPPED_ENCRYPT : IDS_CRYPT_SKIPPED_DECRYPT, skippedFormat, 128);
    // Two sentences: on a line each, so that neither language needs a separator of its own.
    return FormatWithCount(doneFormat, done) + L"\n" + FormatWithCount(skippedFormat, skipped);
}

} // namespace shell
