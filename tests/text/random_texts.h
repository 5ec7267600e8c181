// Seeded random texts rich in the units that matter to the repair: line
// breaks, backslashes, spaces of every kind, prefix letters, NUL, 0xFFFF and
// lone surrogates, a formatter's hyphens, delimiters and quote marks, and
// the sentence's punctuation; often built around a prefix split by line
// breaks, with lines indented like the first or otherwise, quoted alike or
// otherwise, and further URLs.
#ifndef VORLENT_TESTS_RANDOM_TEXTS_H
#define VORLENT_TESTS_RANDOM_TEXTS_H

#include <initializer_list>
#include <random>
#include <string>

#include "joined_model.h"

inline std::u16string random_text(std::mt19937 &rng) {
    static const char16_t alphabet[] = {
        0x000D, 0x000A, u'\\',  u' ',   0x0009, 0x00A0, 0x0085, 0x3000, u'h',   u't',   u'p', u's',
        u':',   u'/',   0x0000, 0xFFFF, 0xD800, 0xDC00, 0x000B, 0x2028, 0x180E, 0xFEFF, u'x', u'H',
        0x2010, 0x00AD, u'<',   u'>',   0x27E8, 0x27E9, u'"',   u'.',   u')',   u'(',   u']', u'-'};
    const size_t alphabet_size = sizeof alphabet / sizeof alphabet[0];
    static const char16_t *const prefixes[] = {
        u"http://", u"https://",     u"ttp://",      u"ttps://",     u"htp://",
        u"http:/",  u"https : / / ", u"h t t p :/ ", u"http:\\/\\/", u"https:\\/\\/"};
    static const char16_t *const marks[] = {u"> ", u">", u"> > ", u">> ", u"  | ", u"\u2502 "};
    static const char16_t *const openers[] = {u"<", u"\u27E8", u"\"", u"(", u"["};
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto noise = [&](std::u16string &t) {
        // Mostly what the joining drops; sometimes something that stops it.
        switch (pick(8)) {
        case 0:
            t += u"\r\n";
            break;
        case 1:
            t += u"\\\r\n";
            break;
        case 2:
            t += u'\n';
            break;
        case 3:
            t += u"\r\\\n";
            break;
        case 4:
            t += alphabet[pick(alphabet_size)];
            break;
        default:
            break;
        }
    };
    std::u16string text;
    size_t lead = pick(4) == 0 ? pick(3) : 0;
    for (size_t i = 0; i < lead; ++i)
        text += alphabet[pick(6)]; // CR, LF, BSL, SP, TAB, NBSP
    // The first line's indentation, which the lines of an indented block repeat.
    size_t indent_from = text.find_last_of(u"\r\n", lead == 0 ? 0 : lead - 1);
    indent_from = (lead == 0 || indent_from == std::u16string::npos) ? 0 : indent_from + 1;
    std::u16string indent = text.substr(indent_from, lead - indent_from);
    // Now and then quote marks, which the lines of a quote repeat, and an
    // opening delimiter.
    std::u16string quote = pick(5) == 0 ? marks[pick(6)] : u"";
    text += quote;
    if (pick(6) == 0)
        text += openers[pick(5)];
    if (pick(4) != 0) {
        for (const char16_t *p = prefixes[pick(10)]; *p; ++p) {
            text += *p;
            if (pick(3) == 0)
                noise(text);
        }
    }
    // Now and then a tail of units that are neither space nor line break, so
    // that clean URLs come up too.
    static const char16_t quiet[] = {u'\\',  0x0085, 0xFFFF, 0xD800, 0xDC00, 0x180E,
                                     0xFEFF, u'x',   u'/',   u'.',   u')',   0x2010};
    static const char16_t *const line_starts[] = {
        u"",    u" ",  u"\t",  u"  ",     u"\u3000", u"> ",    u">",
        u" > ", u"\"", u" \"", u"\u27E9", u"  | ",   u"   | ", u"\u2502 "};
    static const char16_t *const urls[] = {u"http://", u"https://", u"http:/", u"ttp://"};
    static const char16_t *const ends[] = {u">", u"\u27E9", u"\"", u".", u").", u",", u"?"};
    bool quiet_tail = pick(3) == 0;
    size_t tail = pick(24);
    for (size_t i = 0; i < tail; ++i) {
        if (!quiet_tail && pick(8) == 0) {
            // A new line, at times after a formatter's hyphen: indented like
            // the first, otherwise or not at all, quoted like the first or
            // otherwise, and now and then another URL on it.
            if (pick(5) == 0)
                text += pick(2) == 0 ? u'\u2010' : u'\u00AD';
            text += pick(2) == 0 ? u"\r\n" : u"\n";
            if (pick(2) == 0)
                text += indent + quote;
            else
                text += line_starts[pick(sizeof line_starts / sizeof line_starts[0])];
            if (pick(3) == 0)
                text += urls[pick(4)];
            continue;
        }
        if (!quiet_tail && pick(24) == 0) {
            text += alphabet[3 + pick(3)]; // SP, TAB or NBSP, then another URL
            text += urls[pick(4)];
            continue;
        }
        if (!quiet_tail && pick(24) == 0) {
            // A closing delimiter or the sentence's punctuation, then more.
            text += ends[pick(sizeof ends / sizeof ends[0])];
            continue;
        }
        text += quiet_tail ? quiet[pick(sizeof quiet / sizeof quiet[0])]
                           : alphabet[pick(alphabet_size)];
    }
    return text;
}

// Long texts: runs of printable ASCII, long enough for the block copy, with
// the units that stop it between them, mostly line breaks, and often a run of
// backslashes before them.
inline std::u16string random_long_text(std::mt19937 &rng) {
    static const char16_t stops[] = {0x000D, 0x000A, 0x000D, 0x000A, u'\\',  u' ',
                                     0x0009, 0x00A0, 0x0085, 0x00E9, 0x3000, 0x4E2D,
                                     0x0000, 0x0001, 0xFFFF, 0xD800, 0x007F, 0x2028};
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    static const char16_t *const starts[] = {u"http://",   u"ttps://",   u"",
                                             u" https://", u"  http://", u"\t ttp://"};
    static const char16_t *const indents[] = {u"", u"", u" ", u"  ", u"\t "};
    size_t start = pick(6);
    std::u16string text = starts[start];
    std::u16string indent = indents[start < 3 ? 0 : start - 1];
    size_t pieces = 1 + pick(6);
    for (size_t p = 0; p < pieces; ++p) {
        size_t run = pick(4) == 0 ? pick(8) : pick(150);
        for (size_t i = 0; i < run; ++i)
            text += static_cast<char16_t>(0x21 + pick(0x5F)); // backslash and DEL among them
        // Runs of backslashes, some longer than a block, before whatever stops the run.
        if (pick(4) == 0)
            text.append(pick(4) == 0 ? pick(48) : 1 + pick(3), u'\\');
        size_t stop_count = 1 + pick(3);
        for (size_t i = 0; i < stop_count; ++i)
            text += stops[pick(sizeof stops / sizeof stops[0])];
        // The next line indented like the first, and now and then another URL.
        if (pick(3) == 0)
            text += indent;
        if (pick(10) == 0)
            text += u"http://";
    }
    return text;
}

// URLs wrapped the ways programs wrap them, with every rule's marks mixed in
// at random: quote marks and delimiters around them, a formatter's hyphen,
// backslashes or whitespace before a line break, the next line indented or
// quoted alike or otherwise, and what may follow the URL (a delimiter, the
// sentence's punctuation, words, another line, another URL).
inline std::u16string random_wrapped_text(std::mt19937 &rng) {
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto one_of = [&](std::initializer_list<const char16_t *> choices) {
        return std::u16string(choices.begin()[pick(choices.size())]);
    };
    std::u16string text = one_of({u"", u"", u"", u" ", u"  ", u"\r\n", u"\t", u"\r\n  "});
    std::u16string indent = text.substr(text.find_last_of(u"\r\n") + 1);
    std::u16string marks =
        one_of({u"", u"", u"", u"> ", u">", u"> > ", u">> ", u"  | ", u"\u2502   | "});
    std::u16string opener = one_of({u"", u"", u"", u"<", u"\u27E8", u"\"", u"(", u"["});
    text += marks + opener;
    // A JSON string writes every '/' escaped; a PDF viewer's copy may space
    // the URL's letters apart.
    size_t written = pick(8);
    bool json = written == 0, spaced = written == 1;
    // At times a prefix split by a line break, the next line begun alike.
    if (json)
        text += one_of({u"https:\\/\\/", u"http:\\\n/\\/", u"ht\ntps:\\/\\/"});
    else if (spaced)
        text += one_of({u"https : / / ", u"h t t p : / /", u"http : \r\n/ / ", u"http: //"});
    else
        text += pick(5) == 0 ? u"ht\r\n" + indent + marks + u"tp://"
                             : one_of({u"http://", u"https://", u"ttp://", u"http:/\n       /",
                                       u"https:\r\n  //"});
    static const char16_t url_units[] = u"abcxyz019/._-~?=&%#()";
    static const char16_t odd_units[] = {0x2010, 0x00AD, u'\\', u'(',   u')', u'.',
                                         u'>',   u'<',   u'"',  0x27E9, u']', u','};
    size_t pieces = 1 + pick(4);
    for (size_t p = 0; p < pieces; ++p) {
        size_t run = 1 + pick(20);
        for (size_t i = 0; i < run; ++i) {
            char16_t unit = pick(30) == 0
                                ? odd_units[pick(sizeof odd_units / sizeof odd_units[0])]
                                : url_units[pick(sizeof url_units / sizeof url_units[0] - 1)];
            if (json && unit == u'/' && pick(10) != 0)
                text += u'\\';
            text += unit;
            if (spaced && pick(3) == 0)
                text += u' ';
        }
        if (p + 1 == pieces)
            break;
        // The seam: what ends the line, the line break, what begins the next.
        text += one_of({u"", u"", u"", u"\u2010", u"\u00AD", u"\\", u" ", u"-", u" -"});
        text += pick(10) == 0 ? one_of({u"\r\n\r\n", u"\n \n"}) : one_of({u"\r\n", u"\n", u"\r"});
        switch (pick(10)) {
        case 0:
            text += marks;
            break;
        case 1:
            text += one_of({u"> ", u">", u">>", u" ", u"       ", u"\t", u"", u"  | ", u" | "});
            break;
        case 2:
            text += indent + marks + one_of({u" ", u"    ", u"\t"});
            break;
        default:
            text += indent + marks;
            break;
        }
    }
    if (!opener.empty() && pick(2) == 0)
        text += model::closer_for(opener[0]);
    else
        text += one_of({u"", u"", u">", u"\u27E9", u"\"", u".", u").", u",", u"?", u"'"});
    text += one_of({u"", u"", u" words", u"\r\n", u"\r\nmore words", u" and http://b/y",
                    u"\r\n> more", u">http://b/", u". Then", u"\r\n\"Quoted,\" he said",
                    u"\n\u27E9", u"\n  \u27E9 more", u"\n >", u" (visited on 2020)"});
    return text;
}

#endif
