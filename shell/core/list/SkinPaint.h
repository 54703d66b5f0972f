// Painting with a skin slot: a plain fill, a gradient to the slot's second colour, a picture
// stretched over the rectangle, and the slot's border. Used by the touch list and its bars.
#pragma once

#include "SkinColours.h"

#include <windows.h>

namespace shell {

// Fills `rect` as `fill` says; a slot that fills nothing ("ignore") leaves the pixels alone.
void PaintSkinFill(HDC dc, const RECT& rect, const SkinFill& fill);

// Fills `rect` with slot `slot` of `table`; a slot outside the table paints nothing.
void PaintSkinSlot(HDC dc, const RECT& rect, const SkinTable& table, int slot);

// A plain rectangle in one colour.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);

} // namespace shell
