// The error box every failure the user must see goes through: the item's name, the message, the
// system's explanation, and on request the question whether to go on with the items that follow.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

namespace shell {

// Characters the box's text may have.
constexpr size_t kErrorTextChars = 511;
// No detail text at all (not even the thread's last error).
constexpr uint32_t kNoErrorDetail = 0xFFFFFFFF;

// The part of a path after its last backslash (the whole path without one); null for null.
const wchar_t* ItemNameOf(const wchar_t* path);

// The message (its "%s" replaced by the item's name) and, after one blank, the detail; then the ask
// suffix. Cut so that the whole fits kErrorTextChars with the suffix kept whole: a long name or
// detail never pushes out the question the buttons answer.
std::wstring ComposeErrorText(const wchar_t* message, const wchar_t* itemName, const wchar_t* detail,
                              const wchar_t* askSuffix);

// The detail of an error: `detail` when given; for code 0 the thread's last error (none when that
// is 0 too); none for kNoErrorDetail; else the text of the code.
std::wstring ErrorDetail(const wchar_t* detail, uint32_t code);

// Shows the box (title "操作失败", exclamation, topmost) owned by the active window. `messageId` 0
// shows the detail alone. With `ask` a Yes/No question: 1 for Yes, 0 for No; without, an OK box: 0.
// The thread's last error is cleared.
uint32_t ReportOperationError(UINT messageId, const wchar_t* path, const wchar_t* detail, uint32_t code,
                              bool ask);

// While one of these lives on a thread, ReportOperationError on that thread first offers each report
// to `owner` (WM_SHELL_REPORTERROR) and shows the box only when the owner does not answer. A run of
// the engine holds one for its owner window.
class ErrorReportOwner {
  public:
    explicit ErrorReportOwner(HWND owner);
    ~ErrorReportOwner();
    ErrorReportOwner(const ErrorReportOwner&) = delete;
    ErrorReportOwner& operator=(const ErrorReportOwner&) = delete;

  private:
    HWND m_previous;
};

// The box ReportOperationError shows, replaceable so that tests of what reports errors can answer
// without a window; null puts the device's message box back.
using ErrorBoxFunction = int (*)(const wchar_t* text, const wchar_t* title, UINT type);
void UseErrorBox(ErrorBoxFunction function);

} // namespace shell
