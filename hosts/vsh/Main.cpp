// vsh: the command-line host. It uses the shell library and the extensions through their exports only.
#include "Commands.h"
#include "Confirmer.h"
#include "Console.h"
#include "OwnerWindow.h"
#include "TerminalProgress.h"
#include "vshell/UiObjects.h"

#include <stdio.h>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    // Listings can be long: one write per block rather than per line.
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::vector<std::wstring> args(argv + 1, argv + argc);
    // --root is recognised only before the command. Its value goes through HostPath into
    // VSHELL_DEVICE_ROOT, which is set before any Host is built.
    if (args.size() >= 2 && args[0] == L"--root") {
        SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", vsh::HostPath(args[1]).c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        vsh::PrintUsage();
        return 2;
    }
    const std::wstring command = args[0];
    vsh::Options options;
    std::vector<std::wstring> operands;
    // How the shell's questions are answered: on the terminal unless an option says otherwise.
    vsh::ConfirmMode mode = vsh::ConfirmMode::Ask;
    bool permanent = false;
    // Options may come anywhere after the command, and the last mode option wins: "--yes --no"
    // gives No. Any argument that is not recognised, dashed or not, becomes an operand.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // Example: "-lR" sets longForm and recursive, while "-lx" is not taken as flags and
        // becomes an operand. "-f" means --yes only for put, and "--permanent" is read only for
        // rm.
        const bool lsFlags = command == L"ls" && arg.size() > 1 && arg[0] == L'-' &&
                             arg.find_first_not_of(L"lapR", 1) == std::wstring::npos;
        if (arg == L"--yes" || (arg == L"-f" && command == L"put")) {
            mode = vsh::ConfirmMode::Yes;
        } else if (arg == L"--no") {
            mode = vsh::ConfirmMode::No;
        } else if (arg == L"--skip-all") {
            mode = vsh::ConfirmMode::SkipAll;
        } else if (arg == L"--permanent" && command == L"rm") {
            permanent = true;
        } else if (lsFlags) {
            for (wchar_t flag : arg.substr(1)) {
                options.longForm |= flag == L'l';
                options.all |= flag == L'a';
                options.recursive |= flag == L'R';
                options.porcelain |= flag == L'p';
            }
        } else {
            operands.push_back(arg);
        }
    }
    vsh::Confirmer confirmer(mode, vsh::ConsoleTerminal());
    confirmer.SetPermanentDelete(permanent);
    // The variable is removed before any extension loads or any command runs.
    confirmer.TakePasswordFromEnvironment();
    vsh::TerminalProgress progress;
    // The shell sends its questions, progress and error reports to this window; the host hands out
    // its handle as the operations' owner.
    vsh::OwnerWindow owner(confirmer, &progress);
    vsh::Host host;
    host.SetOwner(owner.Handle());
    host.LoadExtensions();
    if (command == L"ls" && operands.size() >= 1) {
        // For ls, the first operand is the path and any further ones are name patterns.
        options.patterns = vsh::Patterns(std::vector<std::wstring>(operands.begin() + 1, operands.end()));
        return vsh::List(host, operands[0], options);
    }
    if (command == L"ls" && operands.empty()) return vsh::List(host, L"\\", options);
    if (command == L"stat" && operands.size() == 1) return vsh::Stat(host, operands[0]);
    if (command == L"cat" && operands.size() == 1) return vsh::Cat(host, operands[0]);
    if (command == L"put" && (operands.size() == 2 || operands.size() == 3))
        return vsh::Put(host, operands[0], operands[1], operands.size() == 3 ? operands[2] : L"", confirmer);
    if (command == L"mkdir" && operands.size() == 1) return vsh::MakeFolder(host, operands[0]);
    if ((command == L"cp" || command == L"mv") && operands.size() >= 2) {
        const std::vector<std::wstring> sources(operands.begin(), operands.end() - 1);
        // The last operand is the destination folder and every operand before it is a source.
        return vsh::Transfer(host, command == L"cp" ? CMD_COPY : CMD_MOVE, sources, operands.back());
    }
    if (command == L"rm" && !operands.empty()) return vsh::Remove(host, operands);
    if (command == L"dup" && !operands.empty()) return vsh::Duplicate(host, operands);
    if (command == L"restore" && !operands.empty()) return vsh::Restore(host, operands);
    if (command == L"empty-bin" && operands.empty()) return vsh::EmptyBin();
    if (command == L"rename" && operands.size() == 2) return vsh::Rename(host, operands[0], operands[1]);
    // An unknown command or a wrong operand count ends like an empty command line, with usage and
    // exit code 2.
    vsh::PrintUsage();
    return 2;
}
