// The skin's colour tables and their defaults.
#include "SkinColours.h"

namespace shell {

namespace {

SkinFill Plain(COLORREF colour) {
    SkinFill fill;
    fill.defined = true;
    fill.colour = colour;
    return fill;
}

// Reads the system colour at call time, so a later change of system colours does not reach a table
// already built.
SkinFill System(int index) { return Plain(GetSysColor(index)); }

} // namespace

const SkinFill* SkinTable::Find(int slot) const {
    // Example: kTextSlot | 7 has index 7. A list table of 10 slots finds it, but a bar table of 6
    // refuses it.
    const int index = Index(slot);
    // A slot number with bits beyond the low byte and the text bit names no slot of any table.
    if ((slot & ~(0xFF | kTextSlot)) != 0 || index >= m_slots) return nullptr;
    return &m_fills[index];
}

COLORREF SkinTable::Colour(int slot) const {
    const SkinFill* fill = Find(slot);
    return fill ? fill->colour : CLR_INVALID;
}

bool SkinTable::Set(int slot, const SkinFill& fill) {
    if (!Find(slot)) return false;
    m_fills[Index(slot)] = fill;
    // Set marks the slot defined whatever the passed fill says.
    m_fills[Index(slot)].defined = true;
    return true;
}

bool SkinTable::SetColour(int slot, COLORREF colour) {
    // A COLORREF with any bit in its top byte is refused, which covers CLR_INVALID and
    // palette-based values.
    if (!Find(slot) || (colour & 0xFF000000) != 0) return false;
    return Set(slot, Plain(colour));
}

bool SkinTable::IsDefined(int slot) const {
    const SkinFill* fill = Find(slot);
    return fill && fill->defined;
}

COLORREF ScaleColour(COLORREF colour, double factor) {
    // Fractions are dropped: a channel of 201 scaled by 0.5 gives 100.
    auto channel = [factor](int value) { return static_cast<BYTE>(value * factor); };
    return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

SkinTable DefaultListTable() {
    // Slot 5 gets no default, so it stays undefined in the list and header tables.
    SkinTable table(listslot::kCount);
    table.Set(listslot::kBackground, System(COLOR_WINDOW));
    table.Set(listslot::kText, System(COLOR_WINDOWTEXT));
    table.Set(listslot::kSelectedText, System(COLOR_HIGHLIGHTTEXT));
    table.Set(listslot::kFocused, System(COLOR_HIGHLIGHT));
    table.Set(listslot::kUnfocused, Plain(ScaleColour(GetSysColor(COLOR_BTNFACE), 0.8)));
    table.Set(listslot::kRow, System(COLOR_WINDOW));
    table.Set(listslot::kDetailsText, Plain(RGB(0x5A, 0x5A, 0x5A)));
    table.Set(listslot::kDetailsTitle, System(COLOR_WINDOWTEXT));
    table.Set(listslot::kStripedRow, System(COLOR_BTNFACE));
    return table;
}

SkinTable DefaultHeaderTable() {
    // The header starts from every list default and overrides only its background and text.
    SkinTable table = DefaultListTable();
    table.Set(listslot::kBackground, System(COLOR_BTNFACE));
    table.Set(listslot::kText, System(COLOR_MENUTEXT));
    return table;
}

SkinTable DefaultBarTable() {
    // A dark bar: the index strips draw their letters and marks light on it.
    SkinTable table(barslot::kCount);
    // kWedge is left unset and stays undefined until a skin gives it.
    table.Set(barslot::kBackground, System(COLOR_3DDKSHADOW));
    table.Set(barslot::kThumb, System(COLOR_BTNFACE));
    table.Set(barslot::kText, System(COLOR_HIGHLIGHTTEXT));
    table.Set(barslot::kFocused, System(COLOR_HIGHLIGHT));
    table.Set(barslot::kSelectedText, System(COLOR_HIGHLIGHTTEXT));
    return table;
}

} // namespace shell
