// Parsing of skin values. Skin files are hand-written: prefixes and keywords are matched ignoring
// case and blanks around parts are dropped, but a number that is out of range or followed by
// anything fails the whole value, so a typo never paints a colour nobody chose.
#include "SkinValue.h"

#include <commctrl.h>

#include <charconv>

namespace shell {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && StartsWithNoCase(text, word);
}

// A decimal number 0..limit that makes up all of `text`.
std::optional<int> Number(std::string_view text, int limit) {
    text = Trim(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    if (value < 0 || value > limit) return std::nullopt;
    return value;
}

// The text between "(" and a final ")" after `keyword`.
std::optional<std::string_view> Arguments(std::string_view text, std::string_view keyword) {
    if (!StartsWithNoCase(text, keyword)) return std::nullopt;
    text = Trim(text.substr(keyword.size()));
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    return text.substr(1, text.size() - 2);
}

std::optional<COLORREF> Hex(std::string_view digits) {
    if (digits.size() != 6) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + 6, value, 16);
    if (error != std::errc() || end != digits.data() + 6) return std::nullopt;
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::wstring Widen(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

} // namespace

std::optional<COLORREF> ParseSkinColour(std::string_view text) {
    text = Trim(text);
    if (EqualsNoCase(text, "ignore")) return CLR_NONE;
    if (!text.empty() && text.front() == '#') return Hex(text.substr(1));
    if (const auto rgb = Arguments(text, "rgb")) {
        int channels[3];
        std::string_view rest = *rgb;
        for (int i = 0; i < 3; ++i) {
            const size_t dash = i < 2 ? rest.find('-') : rest.size();
            if (dash == std::string_view::npos) return std::nullopt;
            const auto channel = Number(rest.substr(0, dash), 255);
            if (!channel) return std::nullopt;
            channels[i] = *channel;
            rest = i < 2 ? rest.substr(dash + 1) : std::string_view();
        }
        return RGB(channels[0], channels[1], channels[2]);
    }
    if (const auto index = Arguments(text, "sysColor")) {
        // COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30): the indexes GetSysColor knows.
        const auto number = Number(*index, COLOR_MENUBAR);
        if (!number) return std::nullopt;
        return GetSysColor(*number);
    }
    return std::nullopt;
}

std::optional<SkinFill> ParseSkinValue(std::string_view text, const SkinImageLoader& loader) {
    SkinFill fill;
    bool hasStart = false;
    while (true) {
        const size_t comma = text.find(',');
        std::string_view part = Trim(text.substr(0, comma));
        if (StartsWithNoCase(part, "img:")) {
            const std::wstring name = Widen(Trim(part.substr(4)));
            if (name.empty() || !loader) return std::nullopt;
            fill.image = loader(name);
            if (!fill.image) return std::nullopt;
        } else {
            // Longest prefix first: "gradiendHV:" also starts with "gradiendH".
            Gradient gradient = Gradient::None;
            bool border = false;
            if (StartsWithNoCase(part, "gradiendHV:")) {
                gradient = Gradient::Both, part.remove_prefix(11);
            } else if (StartsWithNoCase(part, "gradiendH:")) {
                gradient = Gradient::Horizontal, part.remove_prefix(10);
            } else if (StartsWithNoCase(part, "gradiendV:")) {
                gradient = Gradient::Vertical, part.remove_prefix(10);
            } else if (StartsWithNoCase(part, "border:")) {
                border = true, part.remove_prefix(7);
            }
            const auto colour = ParseSkinColour(part);
            if (!colour) return std::nullopt;
            if (gradient != Gradient::None) {
                if (*colour == CLR_NONE) return std::nullopt;
                fill.gradient = gradient;
                fill.gradientEnd = *colour;
            } else if (border) {
                fill.hasBorder = *colour != CLR_NONE;
                fill.border = *colour == CLR_NONE ? 0 : *colour;
            } else {
                hasStart = true;
                fill.fills = *colour != CLR_NONE;
                fill.colour = *colour == CLR_NONE ? 0 : *colour;
            }
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // A gradient runs from the plain colour to its own; without the start there is nothing to run from.
    if (fill.gradient != Gradient::None && (!hasStart || !fill.fills)) return std::nullopt;
    // A value of only a border draws the border and fills nothing ("border:ignore" alone says nothing).
    if (!hasStart && !fill.image && !fill.hasBorder) return std::nullopt;
    if (!hasStart && !fill.image) fill.fills = false;
    fill.defined = true;
    return fill;
}

} // namespace shell
