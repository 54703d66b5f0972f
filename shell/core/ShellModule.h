// The shell library's module-wide objects: made when the library is loaded, destroyed when it is
// unloaded. Created without locks: the host calls the library from its user-interface thread.
#pragma once

#include <windows.h>

namespace shell {

class StandardMemoryManager;

constexpr LANGID kBuiltInLanguage = 0x0804; // Simplified Chinese

void AttachModule(HMODULE module);
void DetachModule();

HMODULE ShellInstance();
StandardMemoryManager* TheMemoryManager();

} // namespace shell
