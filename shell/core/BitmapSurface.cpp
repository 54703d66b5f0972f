// Bitmap surfaces of the memory manager: a description block (kind and size words, then the bitmap
// header with its colour table or masks) and pixels in the same block, in their own block, or in a
// GDI section.
#include "MemoryManagerImpl.h"

#include <string.h>

namespace shell {
namespace {

// The kind tells FreeBitmap where the pixels live: in a GDI section, after the description in the
// same block, or in a block of their own.
enum DescriptionKind : uint32_t { kDescriptionOnly = 0, kWithPixels = 1, kSeparatePixels = 2 };

struct DescriptionBlock {
    uint32_t kind;
    uint32_t size;
    BITMAPINFOHEADER header; // followed by the colour table or the three masks
};

// The marker for a surface with no GDI section; FreeBitmap calls DeleteObject only for a handle
// that is neither this nor null.
HBITMAP const kPlainMemory = reinterpret_cast<HBITMAP>(static_cast<intptr_t>(-1));
constexpr int32_t kMaxImageBytes = 0x7FFFFFFF;

// Steps back from the header to its block. This holds only for descriptions CreateBitmap made,
// where description is &block->header.
DescriptionBlock* BlockOf(BITMAPINFO* description) {
    return reinterpret_cast<DescriptionBlock*>(reinterpret_cast<char*>(description) -
                                               offsetof(DescriptionBlock, header));
}

const uint32_t kSixteenColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Reads rgb as 0xRRGGBB into RGBQUAD's blue, green, red order, so the low byte becomes blue.
RGBQUAD Quad(uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// 1-bit gets black and white, 4-bit the sixteen colours, and 8-bit a grey ramp. Other depths up to
// 8 (2, 3, 5, 6, 7) get a zeroed table of 1 << bits entries.
void FillDefaultTable(RGBQUAD* table, int bits, int entries) {
    if (bits == 1) {
        table[0] = Quad(0x000000);
        table[1] = Quad(0xFFFFFF);
    } else if (bits == 4) {
        for (int i = 0; i < 16; ++i) table[i] = Quad(kSixteenColours[i]);
    } else if (bits == 8) {
        for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    } else {
        memset(table, 0, sizeof(RGBQUAD) * entries);
    }
}

} // namespace

int StandardMemoryManager::CreateBitmap(BitmapSurface* surface, int width, int height, int bits,
                                        const void* colours, int colourKind, int makeGdiBitmap) {
    if (!surface || width < 1 || height < 1 || bits < 1 || bits > 32) return 0;
    // Row step and image size in 64 bits: a wide or tall bitmap must fail, not wrap.
    const int64_t step = ((static_cast<int64_t>(width) * bits + 31) / 8) & ~int64_t(3);
    const int64_t imageBytes = step * height;
    // rowStep is stored negated in 16 bits and the image size in 32 bits, so larger values are
    // refused here.
    if (step > 0x7FFF || imageBytes > kMaxImageBytes) return 0;

    const int entries = bits <= 8 ? 1 << bits : 0;
    // Holds the 40-byte header plus 4 bytes per table entry, or room for the three 32-bit masks
    // above 8 bits.
    const size_t descriptionBytes = bits <= 8 ? 40 + 4 * entries : 56;
    const size_t blockBytes = offsetof(DescriptionBlock, header) + descriptionBytes;

    memset(surface, 0, sizeof(*surface));
    surface->owner = this;
    surface->bitmap = kPlainMemory;
    auto* block = static_cast<DescriptionBlock*>(
        Alloc(makeGdiBitmap ? blockBytes : blockBytes + static_cast<size_t>(imageBytes)));
    if (!block) return 0;
    // Only the description is cleared; the pixel bytes stay as Alloc returned them.
    memset(block, 0, blockBytes);
    block->kind = makeGdiBitmap ? kDescriptionOnly : kWithPixels;
    block->size = static_cast<uint32_t>(descriptionBytes);

    BITMAPINFOHEADER& header = block->header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    header.biClrUsed = entries;
    auto* table = reinterpret_cast<uint32_t*>(&header + 1);
    surface->description = reinterpret_cast<BITMAPINFO*>(&header);
    surface->colours = table;

    // Supplied masks are used only when colourKind is 3 at 16 or 32 bits. Otherwise 16-bit gets
    // 5-6-5 masks, and 24- and 32-bit stay BI_RGB from the memset.
    if (bits > 8) {
        // Bit-field masks describe 16- and 32-bit pixels only.
        if (colourKind == 3 && colours && (bits == 16 || bits == 32)) {
            memcpy(table, colours, 3 * sizeof(uint32_t));
            header.biCompression = BI_BITFIELDS;
        } else if (bits == 16) {
            table[0] = 0xF800;
            table[1] = 0x7E0;
            table[2] = 0x1F;
            header.biCompression = BI_BITFIELDS;
        }
    } else if (colours && colourKind > 0) {
        // Never copy more entries than the table has room for.
        const int count = colourKind < entries ? colourKind : entries;
        memcpy(table, colours, count * sizeof(uint32_t));
    } else {
        FillDefaultTable(reinterpret_cast<RGBQUAD*>(table), bits, entries);
    }

    if (!makeGdiBitmap) {
        surface->pixels = reinterpret_cast<uint8_t*>(block) + blockBytes;
    } else {
        void* pixels = nullptr;
        HBITMAP section = nullptr;
        // Makes up to four CreateDIBSection attempts. After each of the first three failures, the
        // callback gets attempt numbers 1, 2, 3 and the bytes needed. Without a callback, there is
        // a single attempt.
        for (int attempt = 0;; ++attempt) {
            section = CreateDIBSection(nullptr, surface->description, DIB_RGB_COLORS, &pixels, nullptr, 0);
            if (section || !m_callback || attempt == 3) break;
            m_callback(attempt + 1, static_cast<size_t>(imageBytes), m_userData);
        }
        if (section) {
            surface->bitmap = section;
            surface->pixels = static_cast<uint8_t*>(pixels);
            // m_total counts section bytes only; FreeBitmap subtracts biSizeImage for sections
            // alone.
            m_total += imageBytes;
        } else {
            // The fallback is plain memory: bitmap stays kPlainMemory and the description is
            // unchanged.
            surface->pixels = static_cast<uint8_t*>(Alloc(static_cast<size_t>(imageBytes)));
            if (!surface->pixels) {
                // kind is still kDescriptionOnly here, so FreeBitmap frees the block but not the
                // null pixels.
                FreeBitmap(surface);
                return 0;
            }
            block->kind = kSeparatePixels;
        }
    }
    // Depths below 8 report 1; for example, 24 bits gives 3.
    surface->bytesPerPixel = static_cast<int16_t>(bits < 8 ? 1 : bits / 8);
    // DIB rows are stored bottom-up, so the top row is the last in memory. For example, height 3
    // with step 32 gives topRowOffset 64, and each row below it is 32 bytes earlier.
    surface->rowStep = static_cast<int16_t>(-step);
    surface->topRowOffset = static_cast<int32_t>((height - 1) * step);
    return 1;
}

int StandardMemoryManager::FreeBitmap(BitmapSurface* surface) {
    // A surface already freed has a zeroed description, so a second call frees nothing; both paths
    // return 0.
    if (!surface || !surface->description) return 0;
    DescriptionBlock* block = BlockOf(surface->description);
    // CreateBitmap never sets palette565; it is freed only when set elsewhere.
    if (surface->palette565) Free(surface->palette565);
    if (block->kind == kSeparatePixels) Free(surface->pixels);
    if (surface->bitmap && surface->bitmap != kPlainMemory) {
        DeleteObject(surface->bitmap);
        m_total -= block->header.biSizeImage;
    }
    Free(block);
    MemoryManager* owner = surface->owner;
    // Everything is zeroed but the owner, so the surface can be created again through the same
    // manager.
    memset(surface, 0, sizeof(*surface));
    surface->owner = owner;
    return 0;
}

} // namespace shell
