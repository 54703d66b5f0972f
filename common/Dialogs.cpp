// Message boxes, dialog icons and help.
#include "Dialogs.h"
#include "CommonResources.h"
#include "Language.h"
#include "help/Help.h"

#include <stdarg.h>
#include <stdio.h>
#include <string>

namespace common {
namespace {
std::wstring g_helpFile;
}

int MessageBoxFmt(HWND owner, UINT flags, UINT titleId, UINT formatId, ...) {
    wchar_t title[128];
    LoadStr(titleId, title, 128);
    // An empty title falls back first to the own module's error title, then to "ERROR"; the format
    // is read up to 1024 characters and the text cut to 2048.
    if (!title[0]) LoadOwnStr(IDS_COMMON_ERROR_TITLE, title, 128);
    if (!title[0]) wcscpy(title, L"ERROR");
    wchar_t format[1024];
    LoadStr(formatId, format, 1024);
    wchar_t text[2048];
    va_list arguments;
    va_start(arguments, formatId);
    vswprintf(text, 2048, format, arguments);
    va_end(arguments);
    return MessageBoxW(owner, text, title, flags);
}

bool SetDlgItemIcon(HWND dialog, int control, UINT iconId) {
    // The icon is loaded at the system's large-icon size.
    const int size = GetSystemMetrics(SM_CXICON);
    // Shared: the module owns the icon, so the control may keep it as long as it likes.
    HICON icon = static_cast<HICON>(LoadImageW(OwnInstance(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, LR_SHARED));
    if (!icon) return false;
    SendDlgItemMessageW(dialog, control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    return true;
}

void SetHelpFile(const wchar_t* file) { g_helpFile = file ? file : L""; }

bool ShowHelp(HWND, const wchar_t* file, const wchar_t* topic) {
    // An explicit file overrides the module's help file; with neither, false is returned and
    // nothing runs.
    const std::wstring helpFile = file ? file : g_helpFile;
    if (helpFile.empty()) return false;
    // Example: file "app.htm" with no topic gives "file:app.htm#Main_Contents".
    const std::wstring argument = L"file:" + helpFile + L"#" + (topic ? topic : L"Main_Contents");
    return platform::RunHelp(argument.c_str());
}

} // namespace common
