// Skin files as text.
#include "SkinText.h"

#include <ctype.h>

namespace shell {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

// Splits the text at '\n' and trims each line; blank lines and ';' lines are skipped. A bracketed
// line selects its lower-cased section, creating it when new, so a repeated header adds to the
// same section. Key lines that come before any header or that hold no '=' are dropped; the rest
// are stored one after another, each ended by '\0'.
SkinText::SkinText(std::string_view text) {
    std::string* current = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            current = &m_sections[Lower(line)];
            continue;
        }
        if (!current || line.find('=') == std::string_view::npos) continue;
        current->append(line);
        current->push_back('\0');
    }
    // The extra '\0' closes each block with an empty line, the end mark ApplySection stops at; a
    // header with no key lines becomes just "\0".
    for (auto& section : m_sections) section.second.push_back('\0');
}

const char* SkinText::GetSection(const char* bracketedName) {
    // Lower-cases the query as the stored names were, so "[ListControl]" finds "[listcontrol]";
    // the pointer points into the stored string.
    const auto found = m_sections.find(Lower(bracketedName));
    return found == m_sections.end() ? nullptr : found->second.c_str();
}

} // namespace shell
