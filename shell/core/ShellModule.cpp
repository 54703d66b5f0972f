// Load and unload of the shell library.
#include "ShellModule.h"
#include "ArchiveProxy.h"
#include "MemoryManagerImpl.h"
#include "Controls.h"
#include "Language.h"
#include "StandardIcons.h"
#include "list/TouchList.h"
#include "scrollbar/SkinnedBar.h"
#include "touch/TouchScrollWindow.h"

#include <new>

namespace shell {
namespace {

HMODULE g_module = nullptr;
StandardMemoryManager* g_memory = nullptr;

} // namespace

void AttachModule(HMODULE module) {
    g_module = module;
    // With nothrow new, g_memory stays null when the allocation fails, so TheMemoryManager may
    // return null and DetachModule checks before destroying.
    g_memory = new (std::nothrow) StandardMemoryManager();
    // The shell's built-in texts are Chinese; other languages come from Lang\VFileShell.<id>.mui.
    common::LoadLanguageModule(module, L"Shell", L"Lang\\VFileShell", kBuiltInLanguage);
    TheArchiveProxy()->Initialize(module);
    common::RegisterControlClasses(common::kRegisterProgress | common::kRegisterWebLink);
}

void DetachModule() {
    // Window classes are unregistered and the icon lists destroyed before the language module is
    // unloaded and the memory manager destroyed.
    TheArchiveProxy()->Unload(false);
    common::UnregisterControlClasses();
    UnregisterTouchListClass();
    UnregisterSkinnedBarClass();
    TouchScrollWindow::UnregisterWindowClass();
    DestroyStandardIcons();
    common::UnloadLanguageModule();
    if (g_memory) g_memory->Destroy();
    // Both globals are reset, so ShellInstance and TheMemoryManager return null after unload
    // instead of stale values.
    g_memory = nullptr;
    g_module = nullptr;
}

HMODULE ShellInstance() { return g_module; }
StandardMemoryManager* TheMemoryManager() { return g_memory; }

} // namespace shell
