// The skin's colour tables: what fills (or colours the text of) each part of the touch list, its
// header and its two scroll bars. A slot number carries kTextSlot when the slot is a text colour; its
// low byte indexes the table. A slot outside its table is refused, never read or written.
#pragma once

#include "GdiObjects.h"

#include <windows.h>

#include <array>
#include <memory>
#include <stdint.h>
#include <string>

namespace shell {

constexpr int kTextSlot = 0x2000000;

// The list and header tables.
namespace listslot {
constexpr int kBackground = 0;
constexpr int kText = kTextSlot | 1;
constexpr int kSelectedText = kTextSlot | 2;
constexpr int kFocused = 3;   // BkgndFocused: selected while the list has the focus
constexpr int kUnfocused = 4; // BkgndUnfocused
constexpr int kRow = 6;       // BkgndRow
constexpr int kDetailsText = kTextSlot | 7;
constexpr int kDetailsTitle = kTextSlot | 8;
constexpr int kStripedRow = 9; // StrippedRow
constexpr int kCount = 10;
} // namespace listslot

// The tables of the two bars.
namespace barslot {
constexpr int kBackground = 0;
constexpr int kThumb = 1; // "Scrollbar"
constexpr int kText = kTextSlot | 2;
constexpr int kFocused = 3;
constexpr int kSelectedText = kTextSlot | 4;
constexpr int kWedge = 5; // "Triangel": drawn only when the skin gives it
constexpr int kCount = 6;
} // namespace barslot

// A picture a slot fills with, loaded from the skin folder; shared by the slots that name it.
struct SkinImage {
    UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
};

enum class Gradient : uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

// One slot: a plain colour, optionally a gradient to a second colour, a border and a picture.
struct SkinFill {
    bool defined = false; // the skin or the defaults gave the slot a value
    bool fills = true;    // false for "ignore": nothing is filled
    COLORREF colour = 0;
    Gradient gradient = Gradient::None;
    COLORREF gradientEnd = 0;
    bool hasBorder = false;
    COLORREF border = 0;
    std::shared_ptr<const SkinImage> image;
};

class SkinTable {
  public:
    static constexpr int kMaxSlots = 10;

    explicit SkinTable(int slots) : m_slots(slots < kMaxSlots ? slots : kMaxSlots) {}

    int Size() const { return m_slots; }
    // The slot's entry, or null outside the table.
    const SkinFill* Find(int slot) const;
    // The slot's colour, or CLR_INVALID outside the table.
    COLORREF Colour(int slot) const;
    // False (and nothing changes) outside the table.
    bool Set(int slot, const SkinFill& fill);
    bool SetColour(int slot, COLORREF colour);
    // A slot no default or skin has given a value (the bars' wedge) stays undefined.
    bool IsDefined(int slot) const;

  private:
    static int Index(int slot) { return slot & 0xFF; }
    int m_slots;
    std::array<SkinFill, kMaxSlots> m_fills{};
};

// The tables with their defaults from the system colours.
SkinTable DefaultListTable();
SkinTable DefaultHeaderTable();
SkinTable DefaultBarTable();

// Each channel of `colour` times `factor` (0..1).
COLORREF ScaleColour(COLORREF colour, double factor);

} // namespace shell
