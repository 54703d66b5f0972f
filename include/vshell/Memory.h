// Memory services of the shell library: the ShellAllocator every library uses for items and strings,
// and the memory manager for large blocks and bitmap surfaces.
#pragma once

#include "vshell/Types.h"

// The one allocator of the suite (C runtime heap). A static object: get it with VShellGetMalloc.
struct ShellAllocator {
    virtual void* Alloc(size_t bytes) = 0;
    virtual void* Realloc(void* block, size_t bytes) = 0;
    virtual void Free(void* block) = 0; // null is allowed
};

struct MemoryManager;

// A bitmap filled by MemoryManager::CreateBitmap; free it with FreeBitmap of the same manager.
struct BitmapSurface {
    MemoryManager* owner;
    BITMAPINFO* description;   // 40-byte header followed by the colour table or the three masks
    void* colours;             // the colour table or masks inside `description`
    uint16_t* palette565;      // 5-6-5 copy of the colour table, made on demand for palette bitmaps
    HBITMAP bitmap;            // (HBITMAP)-1 when the pixels are plain memory
    uint8_t* pixels;
    int16_t bytesPerPixel;     // 1 for fewer than 8 bits
    int16_t rowStep;           // negative: rows are stored bottom-up
    int32_t topRowOffset;      // byte offset of the top row from `pixels`
};

// Called before an allocation is retried: attempt 1..3, bytes wanted, the user data given with it.
typedef void (*LowMemoryCallback)(int attempt, size_t bytes, void* userData);

// Large blocks and bitmaps. Every block is preceded by a 32-bit header word: >0 the size of a
// virtual-memory block, 0 a private-heap block, <0 minus the size of a C-runtime block.
// Used from one thread at a time.
struct MemoryManager {
    // 1 on success, 0 on failure (nothing stays allocated then). colourKind is the colour count for
    // palette bitmaps, or 3 when `colours` holds three bit-field masks.
    virtual int CreateBitmap(BitmapSurface* surface, int width, int height, int bits, const void* colours,
                             int colourKind, int makeGdiBitmap) = 0;
    virtual int FreeBitmap(BitmapSurface* surface) = 0;
    virtual void* Alloc(size_t bytes) = 0;
    virtual void* Realloc(void* block, size_t bytes) = 0;
    virtual void Free(void* block) = 0;
    virtual void* AllocAligned(size_t bytes, size_t alignment) = 0;
    virtual void FreeAligned(void* pointer) = 0;
    virtual void SetLowMemoryCallback(LowMemoryCallback callback, void* userData) = 0;
    virtual void Destroy() = 0;
    virtual PrivateHeap* GetPrivateHeap() = 0;
};
