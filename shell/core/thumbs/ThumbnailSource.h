// The thumbnails of one list view: which files get one, making a file's thumbnail for a cell (fit or
// fill) through the image-format module or, without one, the platform's decoder for JPEG files, and
// drawing it into its cell. Bitmaps are surfaces of the view's memory manager.
#pragma once

#include "vshell/Memory.h"

#include <windows.h>

#include <string>
#include <vector>

namespace shell {

class ThumbnailSource {
  public:
    explicit ThumbnailSource(MemoryManager* memory);
    ~ThumbnailSource();
    ThumbnailSource(const ThumbnailSource&) = delete;
    ThumbnailSource& operator=(const ThumbnailSource&) = delete;

    // Chooses the decoder for cells of this size; false when there are no thumbnails at all.
    bool Prepare(int cellWidth, int cellHeight);
    // The extensions that get thumbnails (lower case, at most four characters).
    const std::vector<std::wstring>& Extensions() const { return m_extensions; }
    bool HasThumbnail(const wchar_t* name) const;
    bool UsesModule() const { return m_module; }

    // The thumbnail of the file at `path` (a device path or an http(s) address): at most the cell's
    // size when fitting, the cell's size cut from the middle when filling (a picture smaller than the
    // cell stays as it is). False when the file cannot be opened or decoded, or when cancelled.
    // Free `out` with out->owner->FreeBitmap under the image lock.
    bool Make(const wchar_t* path, bool fit, BitmapSurface* out);
    // The same from the bytes of a file (an item of another namespace: an archive, a server);
    // `name` says which decoder.
    bool MakeFromBytes(const wchar_t* name, std::string bytes, bool fit, BitmapSurface* out);

    // Stops this view's decode in progress and the ones after it until ResumeDecoding; other views
    // go on. Callable from any thread.
    void Cancel() { InterlockedExchange(&m_cancel, 1); }
    void ResumeDecoding() { InterlockedExchange(&m_cancel, 0); }

  private:
    bool MakeWithModule(const wchar_t* path, ShellStream* stream, bool fit, BitmapSurface* out, bool* noDecoder);
    bool MakeWithPlatform(const wchar_t* path, bool fit, BitmapSurface* out);
    // Scales a decoded picture into a new surface.
    bool FromPicture(HBITMAP picture, int width, int height, bool fit, BitmapSurface* out);

    MemoryManager* m_memory;
    bool m_bound = false;
    bool m_module = false;
    int m_cellWidth = 0, m_cellHeight = 0;
    volatile LONG m_cancel = 0;
    std::vector<std::wstring> m_extensions;
};

// Draws a thumbnail 1:1 centred in `cell`; on an axis where it is larger, its middle part.
void DrawThumbnail(HDC dc, const RECT& cell, const BitmapSurface& bitmap);

// The size of a surface (0 when it has no description).
SIZE SurfaceSize(const BitmapSurface& bitmap);

} // namespace shell
