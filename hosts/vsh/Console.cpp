// UTF-8 output.
#include "Console.h"

#include <windows.h>
#include <stdio.h>

namespace vsh {
namespace {

// The first call passes no buffer and returns the byte count, and the second fills the string.
// Empty text returns early because WideCharToMultiByte fails on a zero length.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace

void PrintLine(const std::wstring& line) {
    const std::string text = Utf8(line) + "\n";
    // Goes into stdout's block buffer; nothing is flushed here.
    fwrite(text.data(), 1, text.size(), stdout);
}

void PrintStatus(const std::wstring& line, bool end) {
    // "\r" returns to the start of the line so the new status draws over the old one. With `end`
    // set, only a line break is written and `line` is ignored.
    std::string text = end ? std::string("\n") : "\r" + Utf8(line);
    // Padding to 78 characters blanks what is left of a longer previous status. Example: a
    // 2-character line gets 76 spaces. The count is taken in UTF-16 units of `line`.
    if (!end && line.size() < 78) text.append(78 - line.size(), ' ');
    fwrite(text.data(), 1, text.size(), stderr);
    // stderr is flushed so the status shows at once between writes.
    fflush(stderr);
}

void PrintError(const std::wstring& subject, uint32_t code, const std::wstring& text) {
    const std::string line = "vsh: " + Utf8(subject) + ": " + Utf8(text) + " (" + std::to_string(code) + ")\n";
    // Buffered stdout lines are written first, so the error appears after the output that came
    // before it.
    fflush(stdout);
    fwrite(line.data(), 1, line.size(), stderr);
}

void PrintReport(const std::wstring& text) {
    std::wstring line = text;
    // The box's blank line and the question's line break become one space each.
    size_t at = 0;
    // Each run of CR/LF characters becomes one space. Example: "Cannot delete.\r\n\r\nReplace?"
    // becomes "Cannot delete. Replace?". The ++at steps past the inserted space.
    while ((at = line.find_first_of(L"\r\n", at)) != std::wstring::npos) {
        const size_t end = line.find_first_not_of(L"\r\n", at);
        line.replace(at, (end == std::wstring::npos ? line.size() : end) - at, L" ");
        ++at;
    }
    const std::string out = "vsh: " + Utf8(line) + "\n";
    fflush(stdout);
    fwrite(out.data(), 1, out.size(), stderr);
}

void PrintUsage() {
    static const char kUsage[] =
        "usage: vsh [--root FOLDER] COMMAND ...\n"
        "\n"
        "  ls [-l] [-a] [-R] [-p] PATH [PATTERN...]   list a folder (or show one item)\n"
        "  stat PATH                                  show an item's names, type, size, date, attributes\n"
        "  cat PATH                                   write a file's bytes to standard output\n"
        "  put SOURCE FOLDER [NAME] [-f]              copy a host file (- for standard input) into a folder;\n"
        "                                             -f replaces an existing file (as --yes)\n"
        "  mkdir PATH                                 make a folder\n"
        "  cp SOURCE... FOLDER                        copy items (folders with everything in them)\n"
        "  mv SOURCE... FOLDER                        move items\n"
        "  rm [--permanent] PATH...                   delete items into the recycle bin (or for good)\n"
        "  dup PATH...                                copy items beside themselves under new names\n"
        "  restore bin:\\NAME...                      put recycled files back where they were\n"
        "  empty-bin                                  empty every recycle bin\n"
        "  rename PATH NEWNAME                        rename a device item\n"
        "\n"
        "Questions (replace a file? delete one?) are asked on the terminal; without a terminal nothing\n"
        "that needs a question is done. --yes answers yes to each, --skip-all leaves each such item as it\n"
        "is and goes on, --no stops the command at the first question.\n"
        "Encrypted archive entries take their password from the environment variable\n"
        "VSH_ARCHIVE_PASSWORD, or else it is asked on the terminal (not echoed).\n"
        "\n"
        "PATH is a device path (\\My Documents\\a.txt, or with /) or an extension's path (reg:\\..., ftp:\\...,\n"
        "dav:\\...); archives are folders. --root names the host folder that is the device's \\.\n";
    // Usage goes to stderr, so it never mixes into a listing on stdout.
    fputs(kUsage, stderr);
}

} // namespace vsh
