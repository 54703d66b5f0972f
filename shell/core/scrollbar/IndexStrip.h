// An index strip on the vertical skinned bar (letters, dates or sizes) and what it needs from the bar.
// The bar makes one strip for the label type of its source, and ends it with Destroy.
#pragma once

#include "BarProtocol.h"
#include "IndexLabelSource.h"
#include "list/SkinColours.h"

#include <windows.h>

#include <string>

namespace shell {

// What a strip reaches through its bar.
class StripHost {
  public:
    // Sends the command to the list; answers its result. The list may rewrite the record.
    virtual LRESULT SendCommand(BarRecord& record, uint32_t region) = 0;
    // Shows the bubble with `text` (two lines split by "\n"); an empty text hides it.
    virtual void ShowBubble(const std::wstring& text) = 0;
    // Repaints part of the bar (client coordinates); `now` paints before returning.
    virtual void InvalidateBar(const RECT& rect, bool now) = 0;
    virtual const SkinTable& Colours() const = 0;
    // The strip's rectangle in the bar's client coordinates.
    virtual RECT StripRect() const = 0;
    virtual int Border() const = 0;

  protected:
    ~StripHost() = default;
};

// Slots in this order.
class IndexStrip {
  public:
    // Slot 0: the finger at `point` (bar coordinates, possibly outside while the mouse is captured);
    // `released` when it lifted.
    virtual void OnTouch(POINT point, bool released) = 0;
    // Slot 1: draws the strip into `strip`, at least the part in `clip`.
    virtual void Draw(HDC dc, const RECT& strip, const RECT& clip) = 0;
    // Slot 2: reads the labels from the source: false when there is nothing to index (fewer than
    // two items, or a date range too long); the strip then draws and sends nothing.
    virtual bool Build(IndexLabelSource& source) = 0;
    // Slot 3: ends the strip.
    virtual void Destroy() = 0;
    // Slot 4 (letters only): highlights the slot of `letter` when `region` is kRegionItem, else
    // removes the highlight; `rect` receives the slot's rectangle. False when there is no such slot.
    virtual bool Highlight(RECT* rect, wchar_t letter, uint32_t region) = 0;

  protected:
    ~IndexStrip() = default;
};

// The strip for a label type's low byte (kLabelLetters, kLabelDate, kLabelSize), or null.
IndexStrip* CreateIndexStrip(uint32_t labelType, StripHost& host);

} // namespace shell
