// URLs wrapped by real programs (man pages rendered by man, mail bodies
// wrapped by fold and quoted), read from the corpus files beside the tests,
// and the selections people make of them.
#ifndef VORLENT_TESTS_REAL_WRAPS_H
#define VORLENT_TESTS_REAL_WRAPS_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "real_texts.h"

namespace real {

// UTF-8 as UTF-16; the corpus keeps to the BMP.
inline std::u16string utf16(const std::string &bytes) {
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = bytes[i];
        int tail = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : 2;
        unsigned unit = tail == 0 ? lead : tail == 1 ? lead & 0x1F : lead & 0x0F;
        for (int k = 1; k <= tail && i + k < bytes.size(); ++k)
            unit = unit << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        out += static_cast<char16_t>(unit);
        i += 1 + tail;
    }
    return out;
}

// One URL as a program wrapped it: the lines it covers, where it begins on
// the first and ends on the last, and what the corpus says of it.
struct Wrap {
    std::map<std::string, std::string> about; // page, width, breaks, url, quote, ...
    std::u16string url;
    std::vector<std::u16string> lines;
    size_t first = 0, last = 0;

    const std::string &operator[](const std::string &key) const {
        static const std::string none;
        auto found = about.find(key);
        return found == about.end() ? none : found->second;
    }
};

// The cases of a corpus file: "case key=value ...", "url URL", then the
// lines, each behind "|".
inline std::vector<Wrap> corpus_wraps(const std::string &name) {
    std::ifstream file(std::string(VORLENT_CORPUS_DIR) + "/" + name);
    std::vector<Wrap> wraps;
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, 5, "case ") == 0) {
            wraps.emplace_back();
            std::istringstream fields(line.substr(5));
            for (std::string field; fields >> field;) {
                size_t is = field.find('=');
                wraps.back().about[field.substr(0, is)] = field.substr(is + 1);
            }
            wraps.back().first = std::strtoul(wraps.back()["first"].c_str(), nullptr, 10);
            wraps.back().last = std::strtoul(wraps.back()["last"].c_str(), nullptr, 10);
        } else if (!wraps.empty() && line.compare(0, 4, "url ") == 0) {
            wraps.back().url = utf16(line.substr(4));
        } else if (!wraps.empty() && line.compare(0, 1, "|") == 0) {
            wraps.back().lines.push_back(utf16(line.substr(1)));
        }
    }
    return wraps;
}

inline bool is_blank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// A place in a wrap's lines.
struct Place {
    size_t line, column;
};

// The text from `from` to `to`, its lines joined by `brk`.
inline std::u16string selected(const Wrap &wrap, Place from, Place to, const std::u16string &brk) {
    std::u16string text;
    for (size_t i = from.line; i <= to.line; ++i) {
        const std::u16string &line = wrap.lines[i];
        size_t begin = i == from.line ? from.column : 0;
        size_t end = i == to.line ? to.column : line.size();
        text += line.substr(begin, end - begin);
        if (i < to.line)
            text += brk;
    }
    return text;
}

inline Place url_begins(const Wrap &wrap) {
    return {0, wrap.first};
}
inline Place url_ends(const Wrap &wrap) {
    return {wrap.lines.size() - 1, wrap.last};
}
inline Place line_begins(const Wrap &) {
    return {0, 0};
}
inline Place line_ends(const Wrap &wrap) {
    return {wrap.lines.size() - 1, wrap.lines.back().size()};
}
// The end of the word that holds the URL's last unit: a closing delimiter
// and the sentence's punctuation come with it.
inline Place word_ends(const Wrap &wrap) {
    const std::u16string &line = wrap.lines.back();
    size_t end = wrap.last;
    while (end < line.size() && !is_blank(line[end]))
        ++end;
    return {wrap.lines.size() - 1, end};
}

// The delimiters that stand directly around the URL, where there are:
// angle brackets, quotes, or the brackets that set a URL apart.
inline bool delimited(const Wrap &wrap) {
    static const std::u16string openers = u"<\u27E8\"([", closers = u">\u27E9\")]";
    if (wrap.first == 0 || wrap.last >= wrap.lines.back().size())
        return false;
    size_t kind = openers.find(wrap.lines.front()[wrap.first - 1]);
    return kind != std::u16string::npos && wrap.lines.back()[wrap.last] == closers[kind];
}

// Nothing but blanks, quote marks and the URL's opening delimiter before
// it on its first line.
inline bool nothing_before(const Wrap &wrap) {
    std::u16string before = wrap.lines.front().substr(0, wrap.first);
    if (delimited(wrap))
        before.pop_back();
    for (char16_t unit : before) {
        if (!is_blank(unit) && unit != u'>')
            return false;
    }
    return true;
}
// Another URL on the URL's last line, behind it.
inline bool another_url_after(const Wrap &wrap) {
    return wrap.lines.back().find(u"ttp", wrap.last) != std::u16string::npos;
}

// A selection: where it begins and ends, and whether the whole lines were
// taken (then the last line's break comes with it on every other copy).
struct Selection {
    const char *name;
    Place (*from)(const Wrap &);
    Place (*to)(const Wrap &);
    bool whole_lines;
};

// The copies of the wraps that `wanted_here` takes, selected so. A terminal
// or a mail program on Windows puts CR LF between the lines, one reached
// through the X clipboard LF: every other copy has each.
template <typename Take>
std::vector<Copy> copies(const std::vector<Wrap> &wraps, const Selection &selection,
                         Take wanted_here) {
    std::vector<Copy> out;
    for (const Wrap &wrap : wraps) {
        if (!wanted_here(wrap))
            continue;
        std::u16string brk = out.size() % 2 == 0 ? u"\r\n" : u"\n";
        std::u16string text = selected(wrap, selection.from(wrap), selection.to(wrap), brk);
        if (selection.whole_lines && out.size() / 2 % 2 == 0)
            text += brk;
        out.push_back(Copy{text, wrap.url});
    }
    return out;
}

// A shape of the table, where it has copies at all.
inline void add_shape(std::vector<Judged> &shapes, const std::string &name, Wanted wanted,
                      bool exact_only, std::vector<Copy> copies) {
    if (!copies.empty())
        shapes.push_back(Judged{name, wanted, exact_only, std::move(copies)});
}

const Selection first_to_last{"first letter to last", url_begins, url_ends, false};
const Selection to_word_end{"to the end of its last word", url_begins, word_ends, false};
const Selection with_delimiters{"with its delimiters",
                                [](const Wrap &w) {
                                    return Place{0, w.first - 1};
                                },
                                [](const Wrap &w) {
                                    return Place{w.lines.size() - 1, w.last + 1};
                                },
                                false};
const Selection whole_lines{"whole lines", line_begins, line_ends, true};

// URLs that man broke, by what stands at their breaks. Where every break
// carries the formatter's hyphen, or the selection holds the URL's
// delimiters, the copy itself proves the URL: it must come back exact.
// Breaks after the URL's own "-" or with no mark stay ambiguous without
// the delimiters: joined or left alone, never damaged.
inline std::vector<Judged> man_page_shapes(const std::vector<Wrap> &wraps) {
    std::vector<Judged> out;
    auto add = [&out](const std::string &name, Wanted wanted, bool exact_only,
                      std::vector<Copy> copies) {
        add_shape(out, name, wanted, exact_only, std::move(copies));
    };
    for (const char *group : {"hyphen", "delimited", "own-hyphen", "bare"}) {
        std::string name = std::string("man, ") + group + " breaks: ";
        bool hyphens = std::string(group) == "hyphen";
        bool delimiters = std::string(group) == "delimited";
        auto in_group = [group](const Wrap &w) { return w["breaks"] == group; };
        add(name + first_to_last.name, Wanted::url, hyphens,
            copies(wraps, first_to_last, in_group));
        add(name + to_word_end.name, Wanted::url, hyphens || delimiters,
            copies(wraps, to_word_end, in_group));
        add(name + with_delimiters.name, Wanted::url, hyphens || delimiters,
            copies(wraps, with_delimiters,
                   [in_group](const Wrap &w) { return in_group(w) && delimited(w); }));
        add(name + "whole lines, the URL first", Wanted::url, hyphens || delimiters,
            copies(wraps, whole_lines, [in_group](const Wrap &w) {
                return in_group(w) && nothing_before(w) && !another_url_after(w);
            }));
        add(name + "whole lines, another URL behind", Wanted::left_alone, false,
            copies(wraps, whole_lines, [in_group](const Wrap &w) {
                return in_group(w) && nothing_before(w) && another_url_after(w);
            }));
        add(name + "whole lines, words before the URL", Wanted::left_alone, false,
            copies(wraps, whole_lines,
                   [in_group](const Wrap &w) { return in_group(w) && !nothing_before(w); }));
    }
    return out;
}

// Mail bodies wrapped by fold, as sent and quoted. Unquoted, and quoted
// with the marks repeated on every line, the copy proves the URL; where
// the quote marks meet a delimiter, which reading holds is not settled:
// the URL wanted, never damage.
inline std::vector<Judged> mail_shapes(const std::vector<Wrap> &wraps) {
    static const struct {
        const char *quote, *name;
    } quotes[] = {{"none", "mail"},
                  {"once", "reply \"> \""},
                  {"twice", "reply \"> > \""},
                  {"flowed", "reply \">> \""}};
    const Selection from_marks{"from the marks, whole lines", line_begins, line_ends, true};
    std::vector<Judged> out;
    for (const auto &quote : quotes) {
        bool quoted = std::string(quote.quote) != "none";
        for (const char *kind : {"angle", "bare"}) {
            bool angle = std::string(kind) == "angle";
            auto taken = [&quote, kind](const Wrap &w) {
                return w["quote"] == quote.quote && w["url"] == kind;
            };
            std::string name = std::string(quote.name) + (angle ? ", <URL>: " : ", bare URL: ");
            std::vector<std::pair<const Selection *, bool>> selections;
            if (quoted) {
                selections = {
                    {&from_marks, !angle}, {&first_to_last, true}, {&to_word_end, !angle}};
            } else {
                selections = {{&first_to_last, true}, {&to_word_end, true}, {&whole_lines, true}};
            }
            if (angle)
                selections.push_back({&with_delimiters, !quoted});
            for (const auto &[selection, exact_only] : selections) {
                out.push_back(Judged{name + selection->name, Wanted::url, exact_only,
                                     copies(wraps, *selection, taken)});
            }
        }
    }
    return out;
}

// URLs in PDFs that LaTeX made, as pdftotext reads them out, by what stands
// inside them besides their line breaks. Letter-spaced (whitespace inside
// the scheme) the copy proves its spacing, and a plain break the URL;
// where a "- " or other whitespace stands inside, the text cannot tell how
// much of it is the URL: joined, cut or left alone, and reported.
inline std::vector<Judged> pdf_shapes(const std::vector<Wrap> &wraps) {
    std::vector<Judged> out;
    auto add = [&out](const std::string &name, Wanted wanted, std::vector<Copy> copies) {
        add_shape(out, name, wanted, false, std::move(copies));
    };
    for (const char *group : {"letter-spaced", "plain", "hyphen-space", "spaced"}) {
        std::string name = std::string("PDF, ") + group + ": ";
        std::string g = group;
        Wanted wanted = g == "letter-spaced" || g == "plain" ? Wanted::url : Wanted::unknown;
        auto in_group = [group](const Wrap &w) { return w["group"] == group; };
        add(name + first_to_last.name, wanted, copies(wraps, first_to_last, in_group));
        add(name + to_word_end.name, wanted, copies(wraps, to_word_end, in_group));
        add(name + "with its brackets", wanted,
            copies(wraps, with_delimiters,
                   [in_group](const Wrap &w) { return in_group(w) && delimited(w); }));
    }
    return out;
}

// URLs in JSON strings, every "/" written "\\/", as a terminal shows them:
// on one line, or wrapped. The escaped URL on its own is the URL; with its
// quotes on one line it stays as copied (it was copied from code), wrapped
// it is the URL.
inline std::vector<Judged> json_shapes(const std::vector<Wrap> &wraps) {
    std::vector<Judged> out;
    for (const char *form : {"one-line", "wrapped"}) {
        bool one_line = std::string(form) == "one-line";
        auto in_form = [form](const Wrap &w) { return w["form"] == form; };
        std::string name = std::string("JSON, ") + form + ": ";
        out.push_back(Judged{name + first_to_last.name, Wanted::url, true,
                             copies(wraps, first_to_last, in_form)});
        out.push_back(Judged{name + "with its quotes", one_line ? Wanted::left_alone : Wanted::url,
                             !one_line, copies(wraps, with_delimiters, [in_form](const Wrap &w) {
                                 return in_form(w) && w["open"] == "\"" && w["close"] == "\"";
                             })});
        out.push_back(Judged{name + to_word_end.name, Wanted::url, true,
                             copies(wraps, to_word_end, in_form)});
    }
    return out;
}

// Nothing but blanks and bars before the URL on its first line: it begins
// a continuing line.
inline bool only_bars_before(const Wrap &wrap) {
    return wrap.lines.front().substr(0, wrap.first).find_first_not_of(u" |\u2502") ==
           std::u16string::npos;
}

// Chat lines as WeeChat wraps them, its bar before every continuing line:
// the bar proves the URL; the whole lines begin with the time and the nick.
inline std::vector<Judged> chat_shapes(const std::vector<Wrap> &wraps) {
    std::vector<Judged> out;
    auto add = [&out](const std::string &name, Wanted wanted, bool exact_only,
                      std::vector<Copy> copies) {
        add_shape(out, name, wanted, exact_only, std::move(copies));
    };
    for (const char *bar : {"ascii", "box"}) {
        auto with_bar = [bar](const Wrap &w) { return w["bar"] == bar; };
        std::string name =
            std::string("chat, bar ") + (std::string(bar) == "box" ? "U+2502" : "|") + ": ";
        add(name + first_to_last.name, Wanted::url, true, copies(wraps, first_to_last, with_bar));
        add(name + to_word_end.name, Wanted::url, true, copies(wraps, to_word_end, with_bar));
        add(name + "whole lines, the URL first", Wanted::url, true,
            copies(wraps, whole_lines,
                   [with_bar](const Wrap &w) { return with_bar(w) && only_bars_before(w); }));
        add(name + "whole lines, time and nick before", Wanted::left_alone, false,
            copies(wraps, whole_lines,
                   [with_bar](const Wrap &w) { return with_bar(w) && !only_bars_before(w); }));
    }
    return out;
}

} // namespace real

#endif
