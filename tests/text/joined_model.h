// A deliberately simple model of the URL repair, written from its definition
// in terms of whole strings, to check the single-pass engine against: the
// joining, and the three ways a recognised text is told from one broken URL
// (several URLs, an indented block, a line that goes on after whitespace).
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
    bool allocates = false;   // a block is made, returned or not
    bool not_one_url = false; // recognised, but a list, a passage or ambiguous
};

inline bool starts_with(const std::u16string &text, const char16_t *prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

inline bool is_cutting_space(char16_t u) {
    return is_space(u) && !is_line_break(u);
}

// Several URLs: behind the start of the URL (the first unit that is neither
// backslash nor line break), an "http://" or "https://" right after a
// whitespace unit, a line break included.
inline bool holds_another_url(const std::u16string &rest) {
    size_t url_start = rest.find_first_not_of(u"\\\r\n");
    for (size_t i = url_start + 1; i < rest.size(); ++i) {
        if (is_space(rest[i - 1]) &&
            (rest.compare(i, 7, u"http://") == 0 || rest.compare(i, 8, u"https://") == 0))
            return true;
    }
    return false;
}

// An indented block: wherever a line break is followed by exactly the first
// line's indentation (no more whitespace behind it), the indentation goes.
inline std::u16string without_indentation(const std::u16string &rest,
                                          const std::u16string &indent) {
    if (indent.empty())
        return rest;
    std::u16string t;
    for (size_t i = 0; i < rest.size(); ++i) {
        t += rest[i];
        size_t after = i + 1 + indent.size();
        if (is_line_break(rest[i]) && rest.compare(i + 1, indent.size(), indent) == 0 &&
            (after >= rest.size() || !is_cutting_space(rest[after])))
            i += indent.size();
    }
    return t;
}

// A line that goes on after whitespace: the first unit that cuts the text
// stands right after a line break, and something other than whitespace
// follows it before the next line break.
inline bool cut_line_goes_on(const std::u16string &t) {
    size_t cut = 0;
    while (cut < t.size() && !is_cutting_space(t[cut]))
        ++cut;
    if (cut == 0 || cut == t.size() || !is_line_break(t[cut - 1]))
        return false;
    for (size_t i = cut + 1; i < t.size() && !is_line_break(t[i]); ++i) {
        if (!is_space(t[i]))
            return true;
    }
    return false;
}

inline Repair repair(const std::u16string &given) {
    std::u16string text = until_nul(given);
    size_t first = 0;
    while (first < text.size() && is_space(text[first]))
        ++first;
    bool skipped = first > 0;
    std::u16string rest = text.substr(first);
    size_t last_break = text.find_last_of(u"\r\n", first == 0 ? std::u16string::npos : first - 1);
    size_t indent_from = last_break == std::u16string::npos ? 0 : last_break + 1;
    std::u16string indent = first == 0 ? u"" : text.substr(indent_from, first - indent_from);

    std::u16string j = joined(rest);
    bool clean_prefix = starts_with(j, u"http://") || starts_with(j, u"https://");
    bool missing_letter =
        !clean_prefix && (starts_with(j, u"ttp://") || starts_with(j, u"ttps://"));
    Repair r;
    if (!clean_prefix && !missing_letter)
        return r;
    r.allocates = true;
    std::u16string t = without_indentation(rest, indent);
    if (holds_another_url(rest) || cut_line_goes_on(t)) {
        r.not_one_url = true;
        return r;
    }
    if (!(missing_letter || skipped || changed(t)))
        return r;
    r.returned = true;
    r.text = (missing_letter ? u"h" : u"") + joined(t);
    r.block_units = rest.size() + 2;
    return r;
}

} // namespace model

#endif
