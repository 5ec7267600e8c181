// A deliberately simple model of the URL repair, written from its definition
// in terms of whole strings, to check the single-pass engine against.
#ifndef VORLENT_TESTS_JOINED_MODEL_H
#define VORLENT_TESTS_JOINED_MODEL_H

#include <string>

namespace model {

inline bool is_space(char16_t u) {
    switch (u) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    // The platform's space class from 0x0100 up.
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

inline bool is_line_break(char16_t u) {
    return u == 0x000D || u == 0x000A;
}

// The text up to its first NUL.
inline std::u16string until_nul(const std::u16string &text) {
    return text.substr(0, text.find(u'\0'));
}

// Every line break removed together with the backslashes directly before it.
inline std::u16string without_line_breaks(std::u16string t) {
    for (size_t i; (i = t.find_first_of(u"\r\n")) != std::u16string::npos;) {
        size_t from = i;
        while (from > 0 && t[from - 1] == u'\\')
            --from;
        t.erase(from, i + 1 - from);
    }
    return t;
}

// What the joining copy stores with unlimited room.
inline std::u16string joined(const std::u16string &text) {
    std::u16string t = without_line_breaks(until_nul(text));
    for (size_t i = 0; i < t.size(); ++i) {
        if (is_space(t[i])) {
            t.resize(i);
            break;
        }
    }
    while (!t.empty() && t.back() == u'\\')
        t.pop_back();
    return t;
}

// The changed flag of a copy with unlimited room: any whitespace at all
// (a line break dropped, or the copy cut at other whitespace).
inline bool changed(const std::u16string &text) {
    for (char16_t u : until_nul(text)) {
        if (is_space(u))
            return true;
    }
    return false;
}

// The changed flag of a copy with room R: only the source examined before the
// room ran out counts. The room runs out at the first unit that is neither
// backslash nor whitespace whose arrival brings the stored text to R - 1 units;
// nothing after it is examined.
inline bool changed_with_room(const std::u16string &text, size_t room) {
    std::u16string t = until_nul(text);
    if (room <= 1)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t u = t[i];
        if (is_line_break(u))
            return true;
        if (is_space(u))
            return true;
        if (u != u'\\' && without_line_breaks(t.substr(0, i + 1)).size() >= room - 1)
            return false;
    }
    return false;
}

struct Repair {
    bool returned = false;
    std::u16string text; // the repaired text when returned
    size_t block_units = 0;
    bool allocates = false; // a block is made, returned or not
};

inline bool starts_with(const std::u16string &text, const char16_t *prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

inline Repair repair(const std::u16string &given) {
    std::u16string text = until_nul(given);
    size_t first = 0;
    while (first < text.size() && is_space(text[first]))
        ++first;
    bool skipped = first > 0;
    std::u16string rest = text.substr(first);
    std::u16string j = joined(rest);
    bool clean_prefix = starts_with(j, u"http://") || starts_with(j, u"https://");
    bool missing_letter =
        !clean_prefix && (starts_with(j, u"ttp://") || starts_with(j, u"ttps://"));
    Repair r;
    if (!clean_prefix && !missing_letter)
        return r;
    r.allocates = true;
    if (!(missing_letter || skipped || changed(rest)))
        return r;
    r.returned = true;
    r.text = (missing_letter ? u"h" : u"") + j;
    r.block_units = rest.size() + 2;
    return r;
}

} // namespace model

#endif
