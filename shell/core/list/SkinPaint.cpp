// Skin fills. Gradients go through GradientFill; pictures are stretched with halftone so that a
// small skin picture stays smooth on a large screen.
#include "SkinPaint.h"

#include "GdiObjects.h"

namespace shell {

namespace {

// GDI gradient channels are 16 bits wide. The byte goes to the high byte, so 0xFF becomes 0xFF00.
COLOR16 Channel(BYTE value) { return static_cast<COLOR16>(value << 8); }

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour) {
    TRIVERTEX vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.Red = Channel(GetRValue(colour));
    vertex.Green = Channel(GetGValue(colour));
    vertex.Blue = Channel(GetBValue(colour));
    return vertex;
}

void PaintGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to, bool horizontal) {
    // The two vertices sit at opposite corners, and the GRADIENT_RECT names them by index 0 and 1.
    // A horizontal fill runs from `from` at the left edge to `to` at the right edge.
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
    GRADIENT_RECT span{0, 1};
    GradientFill(dc, vertices, 2, &span, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

// Both directions: the colour runs from the top-left corner to the bottom-right one, through the
// mean at the other two corners.
void PaintDiagonalGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to) {
    // Example: from black to white gives a middle of 127 in each channel, which is the sum 255
    // halved and truncated.
    const COLORREF middle = RGB((GetRValue(from) + GetRValue(to)) / 2, (GetGValue(from) + GetGValue(to)) / 2,
                                (GetBValue(from) + GetBValue(to)) / 2);
    TRIVERTEX vertices[4] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.top, middle),
                             Vertex(rect.right, rect.bottom, to), Vertex(rect.left, rect.bottom, middle)};
    // Both triangles share the diagonal from the top-left vertex to the bottom-right one.
    GRADIENT_TRIANGLE triangles[2] = {{0, 1, 2}, {0, 2, 3}};
    GradientFill(dc, vertices, 4, triangles, 2, GRADIENT_FILL_TRIANGLE);
}

void PaintImage(HDC dc, const RECT& rect, const SkinImage& image) {
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (!source) return;
    SelectedObject picture(source.Get(), image.bitmap.Get());
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    // The whole picture, at its own width and height, is stretched to the rectangle whatever its
    // aspect.
    StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source.Get(), 0, 0,
               image.width, image.height, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

} // namespace

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF old = SetBkColor(dc, colour);
    // ETO_OPAQUE with no text fills the rectangle with the background colour. The old colour is
    // restored afterwards.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void PaintSkinFill(HDC dc, const RECT& rect, const SkinFill& fill) {
    // An empty or inverted rectangle paints nothing, not even the border.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    // A loaded picture takes the place of the colour and the gradient. With `fills` false and no
    // picture, only the border is drawn.
    if (fill.image && fill.image->bitmap) {
        PaintImage(dc, rect, *fill.image);
    } else if (fill.fills) {
        switch (fill.gradient) {
        case Gradient::None:
            FillSolid(dc, rect, fill.colour);
            break;
        case Gradient::Horizontal:
            PaintGradient(dc, rect, fill.colour, fill.gradientEnd, true);
            break;
        case Gradient::Vertical:
            PaintGradient(dc, rect, fill.colour, fill.gradientEnd, false);
            break;
        case Gradient::Both:
            PaintDiagonalGradient(dc, rect, fill.colour, fill.gradientEnd);
            break;
        }
    }
    // The border is drawn last, so it lies over the picture or the fill.
    if (fill.hasBorder) {
        UniqueBrush border(CreateSolidBrush(fill.border));
        FrameRect(dc, &rect, border.Get());
    }
}

void PaintSkinSlot(HDC dc, const RECT& rect, const SkinTable& table, int slot) {
    // A slot outside the table paints nothing. An entry inside the table is painted whether or not
    // it is defined.
    if (const SkinFill* fill = table.Find(slot)) PaintSkinFill(dc, rect, *fill);
}

} // namespace shell
