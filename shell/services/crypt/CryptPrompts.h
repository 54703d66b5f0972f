// What encryption shows the user besides the run's per-file reports: the missing-module error, the
// question before writing over a file in ROM, and the summary at the end. Each is a modal box, so it
// sits behind this seam: tests put a recording stand-in in its place.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

namespace shell {

struct CryptPrompts {
    // "加密模块遗失。" in the error box (OK only).
    virtual void ReportModuleMissing(HWND owner) = 0;
    // The target in ROM cannot be moved aside: true when the user lets the new file be written over it.
    virtual bool AskWriteOverRom(HWND owner, const wchar_t* path) = 0;
    // The information box at the end of a run that skipped files.
    virtual void ShowSummary(HWND owner, const wchar_t* text) = 0;
};

// The boxes themselves (platform::DeviceMessageBox with the shell's texts and button labels).
CryptPrompts& DeviceCryptPrompts();

// The summary's text: the done count in "%d 文件已经加密。" (or "...解密。"), a line break, and the
// skipped count in "%d 文件之前已加密。" (or "%d 文件被跳过 (未加密)。").
std::wstring CryptSummaryText(bool encrypt, uint32_t done, uint32_t skipped);

// Replaces the first "%d" of a format with `number` and "%%" with "%"; nothing else is interpreted,
// so a translated text cannot make the formatting read arguments it lacks.
std::wstring FormatWithCount(const wchar_t* format, uint32_t number);

} // namespace shell
