// The error box.
#include "ErrorBox.h"
#include "ConfirmTexts.h"
#include "Language.h"
#include "ShellResources.h"
#include "pocketshell/PocketShell.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

namespace shell {
namespace {

// Null shows the device's message box.
ErrorBoxFunction g_errorBox = nullptr;
// Each thread has its own owner; ErrorReportOwner saves the previous one and restores it, so
// nested scopes stack.
thread_local HWND t_reportOwner = nullptr;

} // namespace

void UseErrorBox(ErrorBoxFunction function) { g_errorBox = function; }

// Only backslashes separate; a path using "/" is returned whole.
const wchar_t* ItemNameOf(const wchar_t* path) {
    if (!path) return nullptr;
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

std::wstring ComposeErrorText(const wchar_t* message, const wchar_t* itemName, const wchar_t* detail,
                              const wchar_t* askSuffix) {
    std::wstring text = FormatWithText(message, itemName);
    if (detail && detail[0]) {
        if (!text.empty()) text += L' ';
        text += detail;
    }
    const std::wstring suffix = askSuffix ? askSuffix : L"";
    // Example: a 20-character suffix leaves room for 491, so a 600-character text is cut to 491
    // and the whole suffix brings it to 511; a suffix of 511 or more leaves no room and is itself
    // cut.
    const size_t room = suffix.size() < kErrorTextChars ? kErrorTextChars - suffix.size() : 0;
    if (text.size() > room) text.resize(room);
    text += suffix.substr(0, kErrorTextChars - text.size());
    return text;
}

std::wstring ErrorDetail(const wchar_t* detail, uint32_t code) {
    if (detail) return detail;
    // The last error is read here, before SetLastError(0) clears it.
    if (code == 0) code = GetLastError();
    if (code == 0 || code == kNoErrorDetail) return {};
    wchar_t text[256];
    VShellGetErrorString(code, text, 256);
    return text;
}

ErrorReportOwner::ErrorReportOwner(HWND owner) : m_previous(t_reportOwner) { t_reportOwner = owner; }
ErrorReportOwner::~ErrorReportOwner() { t_reportOwner = m_previous; }

uint32_t ReportOperationError(UINT messageId, const wchar_t* path, const wchar_t* detail, uint32_t code,
                              bool ask) {
    const std::wstring explanation = ErrorDetail(detail, code);
    SetLastError(0);
    wchar_t message[kErrorTextChars + 1] = L"";
    // The buffer has room for kErrorTextChars characters plus the terminator.
    if (messageId) common::LoadStr(messageId, message, static_cast<int>(kErrorTextChars + 1));
    wchar_t suffix[64] = L"";
    if (ask) common::LoadStr(IDS_ASK_CONTINUE, suffix, 64);
    const std::wstring text = ComposeErrorText(message, ItemNameOf(path), explanation.c_str(), suffix);
    wchar_t title[64];
    common::LoadStr(IDS_OPERATION_FAILED, title, 64);
    // The buttons carry the names the texts use ("按“是”继续。").
    wchar_t ok[32], yes[32], no[32];
    platform::MessageBoxLabels labels;
    labels.ok = common::LoadStr(IDS_BUTTON_OK, ok, 32);
    labels.yes = common::LoadStr(IDS_BUTTON_YES, yes, 32);
    labels.no = common::LoadStr(IDS_BUTTON_NO, no, 32);
    const UINT style = MB_ICONEXCLAMATION | MB_TOPMOST | (ask ? MB_YESNO : MB_OK);
    // The owner is asked only when no replacement box is installed and the window still exists;
    // any reply other than OK, Yes or No falls through to the box.
    if (!g_errorBox && t_reportOwner && IsWindow(t_reportOwner)) {
        ErrorReport report{text.c_str(), title, ask ? 1u : 0u};
        const LRESULT answered = SendMessageW(t_reportOwner, WM_SHELL_REPORTERROR, 0, reinterpret_cast<LPARAM>(&report));
        if (answered == IDOK || answered == IDYES || answered == IDNO) return ask && answered == IDYES ? 1 : 0;
    }
    // A replacement box gets the text, title and style; the device box is owned by the active
    // window and gets the loaded button labels.
    const int answer = g_errorBox ? g_errorBox(text.c_str(), title, style)
                                  : platform::DeviceMessageBox(GetActiveWindow(), text.c_str(), title, style, &labels);
    return ask && answer == IDYES ? 1 : 0;
}

} // namespace shell
