// The sections of a skin and the keys of each table.
#include "SkinSections.h"

#include <stdio.h>
#include <string.h>

namespace shell {

namespace {

// Pairs a key as written in the skin file with its slot; a slot of -1 marks a key the table knows
// but that sets nothing, and Lookup returns that the same as for an unknown key.
struct KeySlot {
    const char* key;
    int slot;
};

// Keys are matched exactly as the skin files write them ("StrippedRow" and "Triangel" included).
constexpr KeySlot kListKeys[] = {
    {"Background", listslot::kBackground},     {"Text", listslot::kText},
    {"BkgndFocused", listslot::kFocused},      {"BkgndUnfocused", listslot::kUnfocused},
    {"SelectedText", listslot::kSelectedText}, {"BkgndRow", listslot::kRow},
    {"StrippedRow", listslot::kStripedRow},    {"DetailsText", listslot::kDetailsText},
    {"DetailsTitle", listslot::kDetailsTitle}, {"DefaultMode", -1},
};

constexpr KeySlot kBarKeys[] = {
    {"Background", barslot::kBackground}, {"Scrollbar", barslot::kThumb},
    {"BkgndFocused", barslot::kFocused},  {"Text", barslot::kText},
    {"SelectedText", barslot::kSelectedText}, {"Triangel", barslot::kWedge},
};

// Scans the table in order and compares exactly, case included, so "background" finds nothing; the
// first match wins and no match gives -1.
template <size_t N> int Lookup(const KeySlot (&keys)[N], std::string_view key) {
    for (const KeySlot& entry : keys) {
        if (key == entry.key) return entry.slot;
    }
    return -1;
}

// Drops spaces and tabs in front and spaces, tabs and carriage returns at the end, so a key
// written as "Text \r" still matches "Text".
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

int ApplySection(TouchListSkin& skin, const char* section, SkinTable& table, int (*slotForKey)(std::string_view),
                 const SkinImageLoader& loader) {
    const char* line = skin.GetSection(section);
    int set = 0;
    // GetSection gives a block of lines, each ended by '\0', closed by an empty line; the step
    // jumps over a line and its terminator, and the loop stops at the empty line or at once when
    // the section is absent (null), which then sets nothing.
    for (; line && *line; line += strlen(line) + 1) {
        const std::string_view text(line);
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const int slot = slotForKey(TrimBlanks(text.substr(0, equals)));
        if (slot < 0) continue;
        // Only the text after the first '=' is the value, so a value may itself hold '=';
        // ParseSkinValue trims its own parts.
        const auto fill = ParseSkinValue(text.substr(equals + 1), loader);
        // Counts only the slots the table accepted; a value that does not parse leaves the slot as
        // it was.
        if (fill && table.Set(slot, *fill)) ++set;
    }
    return set;
}

} // namespace

int ListSlotForKey(std::string_view key) { return Lookup(kListKeys, key); }
int BarSlotForKey(std::string_view key) { return Lookup(kBarKeys, key); }

int ApplySkin(TouchListSkin& skin, const char* name, SkinTables& tables, const SkinImageLoader& loader) {
    char section[128];
    int set = 0;
    snprintf(section, sizeof section, "[%s]", name);
    // The header section uses the list keys and both bar sections the bar keys; the result adds up
    // the slots set in all four tables.
    set += ApplySection(skin, section, tables.list, ListSlotForKey, loader);
    snprintf(section, sizeof section, "[%s.Header]", name);
    set += ApplySection(skin, section, tables.header, ListSlotForKey, loader);
    snprintf(section, sizeof section, "[%s.Bar]", name);
    set += ApplySection(skin, section, tables.verticalBar, BarSlotForKey, loader);
    snprintf(section, sizeof section, "[%s.HBar]", name);
    set += ApplySection(skin, section, tables.horizontalBar, BarSlotForKey, loader);
    return set;
}

} // namespace shell
