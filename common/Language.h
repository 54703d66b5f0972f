// Language modules and string lookup. Every deliverable carries its own copy of this library, so each
// has its own resource module.
#pragma once

#include <windows.h>

namespace common {

// Module-path arguments of LoadLanguageModule besides a path.
inline const wchar_t* const kNoLanguageModule = reinterpret_cast<const wchar_t*>(-1);
inline const wchar_t* const kOwnFileName = reinterpret_cast<const wchar_t*>(-2);

// Chooses the module that strings and dialog templates come from. `component` names the key
// HKLM\Software\Vendra\<component> whose DWORD `LangID` picks the language (null: none is read). The
// module file is `modulePath` (relative to the own module's folder unless it starts with "\"), or
// the own file name for kOwnFileName or null, with "%04x.mui" after it; English (0409) is tried next,
// then the built-in resources. A language equal to `builtInLanguage` needs no module.
// The environment variable VSHELL_LANGID_<component> (hexadecimal) stands for `LangID` when it is set.
// Without a `LangID` value the user's interface language is used when its module is there (or the
// module of its primary language's default variant, e.g. 0409 for 0809); otherwise the built-in
// resources are.
void LoadLanguageModule(HINSTANCE own, const wchar_t* component, const wchar_t* modulePath,
                        LANGID builtInLanguage = 0x0409);
void UnloadLanguageModule();

// Where the user's interface language comes from: GetUserDefaultUILanguage unless a test sets
// another source (null restores it).
using UiLanguageSource = LANGID (*)();
void SetUiLanguageSource(UiLanguageSource source);

HINSTANCE OwnInstance();
HINSTANCE ResourceModule();
LANGID LanguageId();

// Loads string `id` from the resource module into `buffer` of `size` characters: empty when the
// string is missing, cut to size - 1 characters and always terminated. Returns the buffer.
wchar_t* LoadStr(UINT id, wchar_t* buffer, int size);
// The same into a 255-character buffer of the calling thread; each call on a thread overwrites that
// thread's previous text, never another thread's.
const wchar_t* LoadStrShared(UINT id);

// Loads string `id` from the own instance (texts that are never translated).
wchar_t* LoadOwnStr(UINT id, wchar_t* buffer, int size);

} // namespace common
