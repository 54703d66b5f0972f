// Facts are separated by ';', each "name=value" with a case-insensitive name; one blank then
// separates the facts from the name, which may itself hold blanks and ';'.
#include "listing/MlsdParser.h"

#include <string.h>

namespace ftp {

namespace {

// expected must be lowercase: only the text's ASCII capitals are folded, so "Type" and "TYPE"
// match "type".
bool SameText(const char* text, size_t length, const char* expected) {
    if (strlen(expected) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return true;
}

bool Digits(const char* text, size_t length, uint64_t* value) {
    // At most 19 digits, so the value fits in 64 bits; on failure *value is left as it was.
    if (length == 0 || length > 19) return false;
    uint64_t result = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    *value = result;
    return true;
}

// YYYYMMDDHHMMSS with optional fractions (".sss"), UTC. False for anything else.
bool ModifyTime(const char* text, size_t length, uint32_t* time) {
    // Exactly 14 bytes, or a '.' after them; the fraction itself is not read.
    if (length < 14 || (length > 14 && text[14] != '.')) return false;
    uint64_t year, month, day, hours, minutes, seconds;
    if (!Digits(text, 4, &year) || !Digits(text + 4, 2, &month) || !Digits(text + 6, 2, &day) ||
        !Digits(text + 8, 2, &hours) || !Digits(text + 10, 2, &minutes) || !Digits(text + 12, 2, &seconds))
        return false;
    uint32_t date = 0;
    if (!DateToTime(static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day),
                    &date) ||
        hours > 23 || minutes > 59 || seconds > 60)
        return false;
    // The sum is computed in 64 bits, so a time past the 32-bit range is refused rather than
    // wrapped.
    const uint64_t value = date + (hours * 60 + minutes) * 60 + seconds;
    if (value > UINT32_MAX) return false;
    *time = static_cast<uint32_t>(value);
    return true;
}

} // namespace

// The first blank splits facts from the name and the facts must end with ';', so
// "type=file;size=12; a b.txt" gives the name "a b.txt". That trailing ';' also means the search
// in the loop always finds one.
int ParseMlsdLine(ListEntry* entry, const char* line, size_t length) {
    *entry = ListEntry{};
    if (line == nullptr) return 0;
    const char* blank = static_cast<const char*>(memchr(line, ' ', length));
    if (blank == nullptr) return 0;
    const size_t factsLength = static_cast<size_t>(blank - line);
    if (factsLength == 0 || line[factsLength - 1] != ';') return 0;
    entry->name = blank + 1;
    entry->nameLength = length - factsLength - 1;
    if (entry->nameLength == 0) return 0;

    bool typed = false;
    uint64_t size = 0, sizd = 0;
    bool hasSize = false, hasSizd = false;
    size_t start = 0;
    while (start < factsLength) {
        const size_t end = static_cast<size_t>(
            static_cast<const char*>(memchr(line + start, ';', factsLength - start)) - line);
        const char* fact = line + start;
        const size_t factLength = end - start;
        start = end + 1;
        const char* equals = static_cast<const char*>(memchr(fact, '=', factLength));
        // Facts without '=', including empty ones between ";;", are skipped.
        if (equals == nullptr) continue;
        const size_t nameLength = static_cast<size_t>(equals - fact);
        const char* value = equals + 1;
        const size_t valueLength = factLength - nameLength - 1;
        if (SameText(fact, nameLength, "type")) {
            typed = true;
            // The folder itself or its parent rejects the line; any other type value leaves both
            // flags false.
            if (SameText(value, valueLength, "cdir") || SameText(value, valueLength, "pdir"))
                return *entry = {}, 0;
            if (SameText(value, valueLength, "dir"))
                entry->directory = true;
            else if (SameText(value, valueLength, "file"))
                entry->file = true;
        } else if (SameText(fact, nameLength, "size")) {
            hasSize = Digits(value, valueLength, &size);
        } else if (SameText(fact, nameLength, "sizd")) {
            hasSizd = Digits(value, valueLength, &sizd);
        } else if (SameText(fact, nameLength, "modify")) {
            uint32_t time = 0;
            // An unreadable modify fact leaves the time at 0.
            if (ModifyTime(value, valueLength, &time)) entry->time = time;
        }
    }
    // Without a type fact the kind of entry is unknown, so the line is rejected.
    if (!typed) return *entry = {}, 0;
    // size is preferred; sizd counts only for a directory; otherwise the size is 0.
    entry->size = hasSize ? size : hasSizd && entry->directory ? sizd : 0;
    return 1;
}

} // namespace ftp
