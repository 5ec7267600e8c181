// Texts the way people copy them, shaped from real URLs and prose (the
// corpus files beside the tests) with a fixed seed: each with what the user
// wanted from the copy.
#ifndef VORLENT_TESTS_REAL_TEXTS_H
#define VORLENT_TESTS_REAL_TEXTS_H

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace real {

// The lines of a corpus file, as UTF-16 (the files are ASCII).
inline std::vector<std::u16string> corpus_lines(const std::string &name) {
    std::ifstream file(std::string(VORLENT_CORPUS_DIR) + "/" + name);
    std::vector<std::u16string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty())
            lines.emplace_back(line.begin(), line.end());
    }
    return lines;
}

enum class Wanted {
    url,        // the URL on one line
    left_alone, // the text as copied
    unknown,    // no answer that a program could know (reported, not judged)
};

struct Copy {
    std::u16string text;
    std::u16string url; // with Wanted::url: the URL wanted
};

// A way of copying, made up from the corpus with the test's random source.
struct Shape {
    const char *name;
    Wanted wanted;
    std::function<Copy(std::mt19937 &)> make;
};

// The copies of one shape and how they are judged. With `exact_only`, a text
// left alone fails as well: the copy itself proves what the user wanted.
struct Judged {
    std::string name;
    Wanted wanted;
    bool exact_only;
    std::vector<Copy> copies;
};

class Maker {
  public:
    Maker() : urls(corpus_lines("urls.txt")), prose(corpus_lines("prose.txt")) {}

    std::vector<std::u16string> urls, prose;

    static size_t pick(std::mt19937 &rng, size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    }
    const std::u16string &any_url(std::mt19937 &rng) const {
        return urls[pick(rng, urls.size())];
    }
    // A URL that does not fit in `room` columns, so that wrapping breaks it;
    // with `hyphen`, one with a hyphen behind its scheme.
    const std::u16string &long_url(std::mt19937 &rng, size_t room, bool hyphen = false) const {
        for (;;) {
            const std::u16string &url = any_url(rng);
            if (url.size() > room && (!hyphen || url.find(u'-', 8) != std::u16string::npos))
                return url;
        }
    }
    const std::u16string &words(std::mt19937 &rng) const {
        return prose[pick(rng, prose.size())];
    }
    static std::u16string line_break(std::mt19937 &rng) {
        return pick(rng, 2) == 0 ? u"\r\n" : u"\n";
    }
};

// The URL hard-wrapped the way editors, mail programs and terminals do:
// lines of at most `width` columns; the first starts at column `first`
// (behind leading blanks), every later one behind `indent`. With `hyphens`
// a line ends after the last hyphen that fits, where there is one; with
// `continuation` each line ends with a backslash before its break.
inline std::u16string wrap(const std::u16string &url, size_t width, size_t first,
                           const std::u16string &indent, const std::u16string &brk, bool hyphens,
                           bool continuation) {
    std::u16string text;
    size_t at = 0, column = first;
    while (at < url.size()) {
        size_t room = width - column - (continuation ? 1 : 0);
        size_t take = std::min(room, url.size() - at);
        if (hyphens && at + take < url.size()) {
            size_t hyphen = url.rfind(u'-', at + take - 1);
            if (hyphen != std::u16string::npos && hyphen >= at + take / 2)
                take = hyphen + 1 - at;
        }
        text += url.substr(at, take);
        at += take;
        if (at < url.size()) {
            if (continuation)
                text += u'\\';
            text += brk + indent;
            column = indent.size();
        }
    }
    return text;
}

// The shapes, each a way of copying and what the user wanted from it.
inline std::vector<Shape> shapes(const Maker &m) {
    using R = std::mt19937;
    auto width = [](R &rng) { return 40 + Maker::pick(rng, 41); }; // 40 to 80 columns
    auto maybe = [](R &rng, const std::u16string &s) { return Maker::pick(rng, 2) == 0 ? s : u""; };
    auto wrapped = [&m, width, maybe](const std::u16string &brk, bool hyphens, bool continuation,
                                      size_t lead) {
        return [&m, width, maybe, brk, hyphens, continuation, lead](R &rng) {
            size_t w = width(rng);
            const std::u16string &url = m.long_url(rng, w - lead, hyphens);
            std::u16string blanks(lead, u' ');
            std::u16string text =
                blanks + wrap(url, w, lead, u"", brk, hyphens, continuation) + maybe(rng, brk);
            return Copy{text, url};
        };
    };
    auto indented = [&m, width, maybe](bool with_first_indent) {
        return [&m, width, maybe, with_first_indent](R &rng) {
            static const char16_t *const indents[] = {u"  ", u"    ", u"       ",
                                                      u"\t", u"\t\t", u" "};
            std::u16string indent = indents[Maker::pick(rng, 6)];
            size_t w = width(rng);
            std::u16string brk = Maker::line_break(rng);
            const std::u16string &url = m.long_url(rng, w - indent.size());
            std::u16string text = (with_first_indent ? indent : u"") +
                                  wrap(url, w, indent.size(), indent, brk, false, false) +
                                  maybe(rng, brk);
            return Copy{text, url};
        };
    };
    auto several = [&m](const std::u16string &separator, bool after_each) {
        return [&m, separator, after_each](R &rng) {
            size_t count = 2 + Maker::pick(rng, 4);
            std::u16string brk = separator.empty() ? Maker::line_break(rng) : separator;
            std::u16string text;
            for (size_t i = 0; i < count; ++i) {
                if (i > 0 && !after_each)
                    text += brk;
                if (i > 0 && separator.empty() && Maker::pick(rng, 4) == 0)
                    text += brk; // an empty line between
                text += m.any_url(rng);
                if (after_each)
                    text += u"\r\n";
            }
            if (!after_each && Maker::pick(rng, 2) == 0)
                text += separator == u"\t" ? std::u16string(u"\r\n") : brk;
            return Copy{text, u""};
        };
    };
    return {
        {"wrapped URL, CR LF", Wanted::url, wrapped(u"\r\n", false, false, 0)},
        {"wrapped URL, LF", Wanted::url, wrapped(u"\n", false, false, 0)},
        {"wrapped URL, leading blanks", Wanted::url,
         [wrapped](R &rng) {
             return wrapped(Maker::line_break(rng), false, false, 1 + Maker::pick(rng, 8))(rng);
         }},
        {"wrapped URL, at hyphens", Wanted::url,
         [wrapped](R &rng) { return wrapped(Maker::line_break(rng), true, false, 0)(rng); }},
        {"wrapped URL, backslash continuations", Wanted::url,
         [wrapped](R &rng) { return wrapped(Maker::line_break(rng), false, true, 0)(rng); }},
        {"indented block, with its indentation", Wanted::url, indented(true)},
        {"indented block, from the URL on", Wanted::url, indented(false)},
        {"spreadsheet cell (URL CR LF)", Wanted::url,
         [&m](R &rng) {
             const std::u16string &url = m.any_url(rng);
             return Copy{url + u"\r\n", url};
         }},
        {"clean URL", Wanted::left_alone,
         [&m](R &rng) {
             return Copy{m.any_url(rng), u""};
         }},
        {"URL, then words on its line", Wanted::url,
         [&m](R &rng) {
             const std::u16string &url = m.any_url(rng);
             return Copy{url + u" " + m.words(rng), url};
         }},
        {"prose holding a URL", Wanted::left_alone,
         [&m](R &rng) {
             std::u16string line = m.words(rng);
             size_t cut = line.find(u' ', line.size() / 2);
             std::u16string text = line.substr(0, cut) + u" " + m.any_url(rng) +
                                   (cut == std::u16string::npos ? u"" : line.substr(cut));
             return Copy{text, u""};
         }},
        {"passage with several URLs", Wanted::left_alone,
         [&m](R &rng) {
             std::u16string text = m.any_url(rng) + u" " + m.words(rng) + u" " + m.any_url(rng);
             if (Maker::pick(rng, 2) == 0)
                 text += Maker::line_break(rng) + m.words(rng);
             return Copy{text, u""};
         }},
        {"list, one URL a line", Wanted::left_alone, several(u"", false)},
        {"spreadsheet column", Wanted::left_alone, several(u"", true)},
        {"spreadsheet row (TAB)", Wanted::left_alone, several(u"\t", false)},
        {"URL, then a line of prose", Wanted::unknown,
         [&m](R &rng) {
             const std::u16string &url = m.any_url(rng);
             return Copy{url + Maker::line_break(rng) + m.words(rng), url};
         }},
    };
}

} // namespace real

#endif
