// A deliberately simple model of the URL repair, written from its definition
// in terms of whole strings and lines, to check the engine against: the
// joining; quote marks and a chat client's bar, delimiters and brackets, a
// formatter's hyphen; letter-spaced URLs and JSON strings; the ways a
// recognised text is told from one broken URL (several URLs, marks that
// differ, a line that goes on after whitespace, a part that ends in '-');
// the sentence's punctuation.
#ifndef VORLENT_TESTS_JOINED_MODEL_H
#define VORLENT_TESTS_JOINED_MODEL_H

#include <algorithm>
#include <string>
#include <vector>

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

// The joined text with the whitespace right after each line break gone as
// well (not the backslashes), up to a line that begins with marks: the
// lookahead of a prefix that a formatter broke and indented.
inline std::u16string marks_of(const std::u16string &t);

inline std::u16string joined_indented(const std::u16string &text) {
    std::u16string t = until_nul(text), out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (is_line_break(t[i])) {
            while (!out.empty() && out.back() == u'\\')
                out.pop_back();
            // A line that begins with marks is no part of a prefix.
            if (i + 1 < t.size() && !is_line_break(t[i + 1]) && !marks_of(t.substr(i + 1)).empty())
                break;
            while (i + 1 < t.size() && is_space(t[i + 1]) && !is_line_break(t[i + 1]))
                ++i;
        } else if (is_space(t[i])) {
            break;
        } else {
            out += t[i];
        }
    }
    while (!out.empty() && out.back() == u'\\')
        out.pop_back();
    return out;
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
    bool allocates = false;           // a block is made, returned or not
    bool not_one_url = false;         // recognised, but a list, a passage or ambiguous
    bool punctuation_dropped = false; // the sentence's punctuation went from its end
};

inline bool starts_with(const std::u16string &text, const char16_t *prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

inline bool is_cutting_space(char16_t u) {
    return is_space(u) && !is_line_break(u);
}

inline bool has_cutting_space(const std::u16string &t) {
    for (char16_t u : t) {
        if (is_cutting_space(u))
            return true;
    }
    return false;
}

inline bool is_formatters_hyphen(char16_t u) {
    return u == 0x2010 || u == 0x00AD;
}

inline bool is_closer(char16_t u) {
    return u == u'>' || u == 0x27E9 || u == u'"';
}

inline bool is_angle_bracket(char16_t u) {
    return u == u'<' || u == u'>' || u == 0x27E8 || u == 0x27E9;
}

// The closing delimiter of an opening one, 0 for other units.
inline char16_t closer_for(char16_t opener) {
    switch (opener) {
    case u'<':
        return u'>';
    case 0x27E8:
        return 0x27E9;
    case u'"':
        return u'"';
    case u'(':
        return u')';
    case u'[':
        return u']';
    default:
        return 0;
    }
}

// The marks at the start of t: one or more '>', each with one space or
// none; or spaces and bars ('|' or U+2502) up to a bar and one space.
inline std::u16string marks_of(const std::u16string &t) {
    size_t i = 0;
    if (!t.empty() && t[0] == u'>') {
        while (i < t.size() && t[i] == u'>') {
            ++i;
            if (i < t.size() && t[i] == u' ')
                ++i;
        }
        return t.substr(0, i);
    }
    size_t marks = 0;
    for (; i < t.size() && (t[i] == u' ' || t[i] == u'|' || t[i] == 0x2502); ++i) {
        if (t[i] != u' ' && i + 1 < t.size() && t[i + 1] == u' ')
            marks = i + 2;
    }
    return t.substr(0, marks);
}

// The lines of t, split at every run of line breaks.
inline std::vector<std::u16string> lines_of(const std::u16string &t) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < t.size(); ++i) {
        if (!is_line_break(t[i])) {
            lines.back() += t[i];
        } else if (i + 1 == t.size() || !is_line_break(t[i + 1])) {
            lines.emplace_back();
        }
    }
    return lines;
}

inline std::u16string without_leading_space(const std::u16string &t) {
    size_t i = 0;
    while (i < t.size() && is_cutting_space(t[i]))
        ++i;
    return t.substr(i);
}

inline std::u16string without_trailing_space(std::u16string t) {
    while (!t.empty() && is_cutting_space(t.back()))
        t.pop_back();
    return t;
}

inline std::u16string without_trailing_backslashes(std::u16string t) {
    while (!t.empty() && t.back() == u'\\')
        t.pop_back();
    return t;
}

// A line that a line break follows, without the units that go with the
// break: a formatter's hyphen at its very end, or else its backslashes.
// In a JSON string a backslash there escapes the '/' behind the break and
// stays.
inline std::u16string without_break_units(std::u16string t, bool json = false) {
    if (!t.empty() && is_formatters_hyphen(t.back())) {
        t.pop_back();
        return t;
    }
    return json ? t : without_trailing_backslashes(t);
}

// What goes at the start of a continuing line: the first line's indentation
// where it stands exactly and no whitespace follows it, then the quote
// marks, which are the first line's, or the first continuing line's when the
// first line has none.
struct Prefix {
    std::u16string indent, marks;
    bool marks_known;
};

// The line without its prefix; false when its marks are not the URL's.
inline bool strip_prefix(std::u16string &line, Prefix &p) {
    if (!p.indent.empty() && starts_with(line, p.indent.c_str()) &&
        (line.size() == p.indent.size() || !is_cutting_space(line[p.indent.size()])))
        line.erase(0, p.indent.size());
    std::u16string marks = marks_of(line);
    if (!p.marks_known) {
        p.marks = marks;
        p.marks_known = true;
    }
    if (marks != p.marks)
        return false;
    line.erase(0, marks.size());
    return true;
}

// A continuing line of a reading that lets every line's leading whitespace
// go: without its prefix and that whitespace; false when it is the empty
// end of the text or its marks are not the URL's.
inline bool take_wide_line(std::u16string &line, Prefix &p) {
    if (line.empty() || !strip_prefix(line, p))
        return false;
    line = without_leading_space(line);
    return true;
}

enum class Found { not_one_url, clean, url, unproven };

struct Reading {
    Found found;
    std::u16string url;    // with Found::url: the URL's units, no letter restored
    bool punctuation_goes; // the sentence's punctuation at its end goes
};

// Between delimiters: every run of whitespace that holds a line break goes;
// any other whitespace, or no closer, and the text is left alone; with no
// line break before the closer it is clean.
// The first closer in line that has no partner behind the URL's start;
// `depth` carries the open partners from line to line. Only brackets pair.
inline size_t closer_in(const std::u16string &line, char16_t opener, char16_t closer, long &depth) {
    if (opener != u'(' && opener != u'[')
        return line.find(closer);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == opener)
            ++depth;
        else if (line[i] == closer && depth-- == 0)
            return i;
    }
    return std::u16string::npos;
}

inline Reading read_delimited(const std::u16string &body, Prefix p, char16_t opener, bool json) {
    char16_t closer = closer_for(opener);
    std::vector<std::u16string> lines = lines_of(body);
    std::u16string url;
    long depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i > 0 && !take_wide_line(line, p))
            return {Found::not_one_url, u"", false};
        size_t at = closer_in(line, opener, closer, depth);
        if (at != std::u16string::npos)
            line.resize(at);
        else if (i + 1 < lines.size())
            line = without_trailing_space(without_break_units(line, json));
        if (has_cutting_space(line))
            return {Found::not_one_url, u"", false};
        url += line;
        if (at != std::u16string::npos) {
            if (i == 0)
                return {Found::clean, u"", false};
            return {Found::url, without_trailing_backslashes(url), false};
        }
    }
    return {Found::not_one_url, u"", false};
}

// From the URL on, with the whitespace at the start of every continuing
// line taken away: the first closer, reached on a continuing line (at its
// start or in its middle) before any other whitespace, ends the URL; in a
// JSON string any closer does. Else unproven.
inline Reading read_closed(const std::u16string &body, Prefix p, bool json) {
    std::vector<std::u16string> lines = lines_of(body);
    std::u16string url;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i > 0 && !take_wide_line(line, p))
            break;
        size_t stop = 0;
        while (stop < line.size() && !is_closer(line[stop]) && !is_cutting_space(line[stop]))
            ++stop;
        if (stop < line.size()) {
            if ((i > 0 || json) && is_closer(line[stop]))
                return {Found::url, without_trailing_backslashes(url + line.substr(0, stop)),
                        false};
            break;
        }
        if (i + 1 == lines.size())
            break;
        url += without_break_units(line, json);
    }
    return {Found::unproven, u"", false};
}

// From the URL on, as wrapped lines: each continuing line loses its prefix,
// and behind a formatter's hyphen its leading whitespace; the URL ends at
// the first whitespace left, or at a continuing line that begins with more
// whitespace, which is ambiguous when the line goes on with more.
inline Reading read_plain(const std::u16string &body, Prefix p, bool json) {
    std::vector<std::u16string> lines = lines_of(body);
    std::u16string url;
    bool hyphen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i > 0) {
            if (line.empty())
                break;
            if (!strip_prefix(line, p))
                return {Found::not_one_url, u"", false};
            if (hyphen) {
                line = without_leading_space(line);
            } else if (!line.empty() && is_cutting_space(line[0])) {
                if (!without_leading_space(line).empty())
                    return {Found::not_one_url, u"", false};
                break;
            }
        }
        size_t cut = 0;
        while (cut < line.size() && !is_cutting_space(line[cut]))
            ++cut;
        if (cut < line.size()) {
            url += line.substr(0, cut);
            break;
        }
        if (i + 1 == lines.size()) {
            url += line;
            break;
        }
        hyphen = !line.empty() && is_formatters_hyphen(line.back());
        url += without_break_units(line, json);
    }
    return {Found::url, without_trailing_backslashes(url), true};
}

// Drops the sentence's punctuation from the end, and a ')' or ']' with more
// of its kind than of its opening partner in the URL.
inline std::u16string without_sentence_punctuation(std::u16string url) {
    const std::u16string punctuation = u".,;:!?\"'\u2019\u201D";
    while (!url.empty()) {
        char16_t last = url.back();
        char16_t partner = last == u')' ? u'(' : last == u']' ? u'[' : 0;
        bool unpaired = partner != 0 && std::count(url.begin(), url.end(), last) >
                                            std::count(url.begin(), url.end(), partner);
        if (punctuation.find(last) == std::u16string::npos && !unpaired)
            break;
        url.pop_back();
    }
    return url;
}

// The end of a JSON string's prefix ("http:\\/\\/" or "https:\\/\\/", line
// breaks allowed between its units) that begins at t[at]; npos when none
// does.
inline size_t json_prefix_end(const std::u16string &t, size_t at) {
    const std::u16string prefix = u"https:\\/\\/";
    size_t i = at;
    for (size_t k = 0; k < prefix.size(); ++k) {
        while (k > 0 && i < t.size() && is_line_break(t[i]))
            ++i;
        if (i < t.size() && t[i] == prefix[k])
            ++i;
        else if (k != 4)
            return std::u16string::npos;
    }
    return i;
}

// Several URLs: behind the start of the URL (the first unit that is neither
// backslash nor whitespace), an "http://" or "https://", or a JSON string's
// prefix, right after whitespace, a line break included, or after a
// delimiter.
inline bool holds_another_url(const std::u16string &rest) {
    size_t url_start = 0;
    while (url_start < rest.size() && (rest[url_start] == u'\\' || is_space(rest[url_start])))
        ++url_start;
    for (size_t i = url_start + 1; i < rest.size(); ++i) {
        char16_t before = rest[i - 1];
        if ((is_space(before) || is_angle_bracket(before) || before == u'"') &&
            (rest.compare(i, 7, u"http://") == 0 || rest.compare(i, 8, u"https://") == 0 ||
             json_prefix_end(rest, i) != std::u16string::npos))
            return true;
    }
    return false;
}

inline bool has_space(const std::u16string &t) {
    for (char16_t u : t) {
        if (is_space(u))
            return true;
    }
    return false;
}

// A JSON string's URL with its escapes read: each "\\/" is '/'; false
// when it holds a bare '/' or any other backslash.
inline bool json_unescaped(std::u16string &url) {
    std::u16string out;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == u'/' || (url[i] == u'\\' && (i + 1 == url.size() || url[i + 1] != u'/')))
            return false;
        if (url[i] == u'\\')
            ++i;
        out += url[i];
    }
    url = out;
    return true;
}

// Past a scheme written with whitespace inside ("h t t p : / /"), some of
// it by the ':' and '/': in each gap at most two units of whitespace, then
// perhaps a line break (CR LF, CR or LF) and at most 16 units of
// indentation, a gap with a break not counting as spaced; npos when t does
// not begin so. *secure: "https".
inline size_t spaced_scheme_end(const std::u16string &t, bool *secure) {
    const std::u16string scheme = u"https://";
    size_t i = 0;
    bool spaced = false;
    *secure = false;
    for (size_t k = 0; k < scheme.size(); ++k) {
        size_t before = i, run = 0;
        bool broken = false;
        if (k > 0) {
            while (run < 2 && i < t.size() && is_cutting_space(t[i]))
                ++i, ++run;
            broken = i < t.size() && is_line_break(t[i]);
            if (broken) {
                i += t.compare(i, 2, u"\r\n") == 0 ? 2 : 1;
                for (int indent = 0; indent < 16 && i < t.size() && is_cutting_space(t[i]);
                     ++indent)
                    ++i;
            }
        }
        if (i < t.size() && t[i] == scheme[k]) {
            spaced = spaced || (run > 0 && !broken && k >= 5);
            *secure = *secure || k == 4;
            ++i;
        } else if (k == 4) {
            i = before;
        } else {
            return std::u16string::npos;
        }
    }
    return spaced ? i : std::u16string::npos;
}

inline bool joins_spaced_parts(char16_t u) {
    return std::u16string(u"/.:-_#?=&~;%+@").find(u) != std::u16string::npos;
}

// A letter-spaced URL behind its scheme: each run of whitespace that holds
// a line break goes, and each next to a unit that joins a URL's parts; the
// URL ends at any other, at a '(' or at a closer (closed).
inline Reading read_spaced(const std::u16string &t) {
    std::u16string url;
    size_t i = 0;
    while (i < t.size()) {
        char16_t u = t[i];
        if (u == u'(')
            break;
        if (is_closer(u))
            return {Found::url, without_trailing_backslashes(url), false};
        if (is_space(u)) {
            size_t j = i;
            while (j < t.size() && is_space(t[j]))
                ++j;
            char16_t before = i > 0 ? t[i - 1] : u'/';
            bool broken = std::any_of(t.begin() + i, t.begin() + j, is_line_break);
            if (j < t.size() &&
                (broken || joins_spaced_parts(before) || joins_spaced_parts(t[j]))) {
                i = j;
                continue;
            }
            break;
        }
        url += u;
        ++i;
    }
    return {Found::url, without_trailing_backslashes(url), true};
}

// The lines joined as the reading passes their breaks: each continuing
// line loses its prefix (a line whose marks are not the URL's ends the
// join), the backslashes before a break go, and whitespace ends it.
inline std::u16string joined_lines(const std::u16string &text, Prefix p) {
    std::vector<std::u16string> lines = lines_of(until_nul(text));
    std::u16string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i > 0 && !strip_prefix(line, p))
            break;
        size_t cut = 0;
        while (cut < line.size() && !is_space(line[cut]))
            ++cut;
        out += line.substr(0, cut);
        if (cut < line.size())
            break;
        out = without_trailing_backslashes(out);
    }
    return without_trailing_backslashes(out);
}

inline bool has_prefix(const std::u16string &j, bool lost) {
    return lost ? starts_with(j, u"ttp://") || starts_with(j, u"ttps://")
                : starts_with(j, u"http://") || starts_with(j, u"https://");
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

    // The first line's marks, then an opening delimiter that the URL
    // follows directly (no whitespace, no backslash between).
    std::u16string marks = marks_of(rest);
    std::u16string body = rest.substr(marks.size());
    char16_t opener = 0;
    if (body.size() > 1 && closer_for(body[0]) != 0 && !is_space(body[1]) && body[1] != u'\\') {
        opener = body[0];
        body.erase(0, 1);
    }
    // A JSON string's prefix; else the prefix as it stands joined, or as
    // the lines join without their prefixes; else letter-spaced; else broken and indented by a
    // formatter, shown with the whitespace after line breaks gone, when only a closing delimiter
    // proves one URL.
    bool json = (opener == 0 || opener == u'"') && json_prefix_end(body, 0) != std::u16string::npos;
    std::u16string j = joined(body);
    if (!has_prefix(j, false) && !has_prefix(j, true))
        j = joined_lines(body, Prefix{indent, marks, !marks.empty()});
    bool clean_prefix = !json && has_prefix(j, false);
    bool missing_letter = !json && !clean_prefix && has_prefix(j, true);
    bool spaced = false, needs_closer = false, secure = false;
    size_t scheme_end = std::u16string::npos;
    if (!json && !clean_prefix && !missing_letter) {
        if (opener == 0)
            scheme_end = spaced_scheme_end(body, &secure);
        spaced = scheme_end != std::u16string::npos;
        if (!json && !spaced) {
            needs_closer = true;
            j = joined_indented(body);
            clean_prefix = has_prefix(j, false);
            missing_letter = !clean_prefix && has_prefix(j, true);
            if (!clean_prefix && !missing_letter)
                return Repair{};
        }
    }
    Repair r;
    r.allocates = true;

    Prefix prefix{indent, marks, !marks.empty()};
    Reading got;
    if (spaced) {
        got = read_spaced(body.substr(scheme_end));
        got.url = (secure ? u"https://" : u"http://") + got.url;
    } else if (opener != 0) {
        got = read_delimited(body, prefix, opener, json);
    } else {
        got = read_closed(body, prefix, json);
        if (got.found == Found::unproven)
            got = needs_closer ? Reading{Found::not_one_url, u"", false}
                               : read_plain(body, prefix, json);
        if (got.found == Found::url &&
            !(missing_letter || skipped || !marks.empty() || has_space(body) || json))
            got.found = Found::clean;
    }
    if (got.found == Found::clean)
        return r;
    std::u16string url = (missing_letter ? u"h" : u"") + got.url;
    bool escapes_read = !json || got.found == Found::not_one_url || json_unescaped(url);
    if (got.punctuation_goes) {
        std::u16string kept = without_sentence_punctuation(url);
        r.punctuation_dropped = kept != url;
        url = kept;
    }
    // Never a URL holding a unit that no URL holds, nor one ending in '-'.
    bool forbidden = !escapes_read || std::any_of(url.begin(), url.end(), [](char16_t u) {
        return is_angle_bracket(u) || u == u'"';
    });
    if (got.found == Found::not_one_url || forbidden || (!url.empty() && url.back() == u'-') ||
        holds_another_url(body)) {
        r.not_one_url = true;
        return r;
    }
    r.returned = true;
    r.text = url;
    r.block_units = rest.size() + 2;
    return r;
}

} // namespace model

#endif
