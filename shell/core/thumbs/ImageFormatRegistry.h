// The process's image-format modules: which module decodes which extension, loading a module at the
// first decode of one of its extensions, and decoding a file with it. One registry per process,
// shared by the list views' background loaders; every change happens under the image lock, which is
// never held while a module decodes or a stream reads.
#pragma once

#include "vshell/ImageFormats.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace shell {

// The formats the shell library expects from a module (registered in place of the module's own
// table), ended by an entry without extensions.
extern const ImageFormatEntry kImageFormats[];

// Every extension of a table (lists and defaults), lower-cased, in table order without repeats.
std::vector<std::wstring> TableExtensions(const ImageFormatEntry* table, size_t maxLength);

// The process-wide lock of image surfaces and of the registry: a blocking lock the owning thread may
// take again. Held only around changes, never across a decode or a network read.
class ImageLock {
  public:
    ImageLock();
    ~ImageLock();
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
};

// Answers non-zero while the decode running on the calling thread should stop: each view's loader
// points the thread at its own flag (CancelScope), so cancelling one view stops no other.
int __cdecl ImageCancelCheck();
class CancelScope {
  public:
    explicit CancelScope(const volatile LONG* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    const volatile LONG* m_previous;
};

class ImageFormatRegistry {
  public:
    static ImageFormatRegistry& Instance();

    // Binds a view's memory manager: the first binding chooses the module (beside the shell library,
    // else the one the settings name) and registers it with kImageFormats, or keeps the one chosen
    // before. True when a module serves ".jpg" afterwards. Every binding is undone with Unbind; the
    // modules stay loaded after the last view, until ReleaseModules or another choice.
    bool Bind(MemoryManager* memory);
    void Unbind(MemoryManager* memory);
    // Unloads the modules when no view is bound and no decode runs (the shell library's end).
    void ReleaseModules();

    // Decodes the file (a device path, or an http(s) address) into `image` with `options`: 0, or
    // kImageCannotOpen, kImageNoDecoder (no module for the extension, or it cannot be loaded), or
    // the module's failure code.
    uint32_t Decode(const wchar_t* path, BitmapSurface* image, const ImageDecodeOptions& options);
    // The same from `stream` (not released here); `name` chooses the module by its extension.
    uint32_t DecodeStream(const wchar_t* name, ShellStream* stream, BitmapSurface* image,
                          const ImageDecodeOptions& options);

    // The path of the module a binding would choose, or "" (for tests and the options page).
    static std::wstring ChooseModulePath();

  private:
    struct Module;
    struct Mapping;

    ImageFormatRegistry() = default;
    bool RegisterLocked(const std::wstring& path, const ImageFormatEntry* table);
    bool LoadLocked(Module& module);
    void UnloadAllLocked();
    Module* ModuleFor(const wchar_t* path, std::wstring* extension);

    std::vector<std::unique_ptr<Module>> m_modules;
    std::vector<Mapping> m_map; // sorted by extension
    std::vector<MemoryManager*> m_bound;
};

} // namespace shell
