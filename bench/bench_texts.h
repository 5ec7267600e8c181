// The texts the benchmarks and the instruction counts run on.
#ifndef VORLENT_BENCH_TEXTS_H
#define VORLENT_BENCH_TEXTS_H

#include <stddef.h>

#include <string>

// A URL of `bytes` bytes of UTF-16 (terminator included), its path made of
// the units `path` cycles through, wrapped with CR LF every 76 units as mail
// and terminals wrap long lines; with `marks`, quoted in a reply: the marks
// begin every line.
inline std::u16string wrapped_url(size_t bytes, const std::u16string &path,
                                  const std::u16string &marks = u"") {
    size_t units = bytes / 2 - 1;
    std::u16string text = marks + u"http://example.com/";
    text.reserve(units + 1);
    size_t column = text.size();
    for (size_t i = 0; text.size() < units; ++i) {
        if (column == 76 && text.size() + 2 + marks.size() < units) {
            text += u"\r\n" + marks;
            column = marks.size();
            continue;
        }
        text += path[i % path.size()];
        ++column;
    }
    return text;
}

inline const std::u16string &ascii_path() {
    static const std::u16string path = u"some/long-path_with.query?a=1&b=%20x#frag~";
    return path;
}

// Chinese text, every unit from 0x0100 up, so each one is put to the platform.
inline const std::u16string &cjk_path() {
    static const std::u16string path = u"\u4e2d\u6587\u7f51\u5740\u8def\u5f84\u6d4b\u8bd5";
    return path;
}

// Text that is no URL: a sentence's worth of letters repeated to `units`.
inline std::u16string plain_text(size_t units) {
    static const std::u16string words = u"Lorem ipsum dolor sit amet, consectetur. ";
    std::u16string text;
    text.reserve(units + 1);
    while (text.size() < units)
        text += words[text.size() % words.size()];
    return text;
}

// A typical link broken over two lines by a mail program: 120 units.
inline std::u16string typical_url() {
    std::u16string text = u"https://www.example.com/articles/2026/12/18/"
                          u"how-to-keep-long-links-in-one-piece";
    text += u"\r\n";
    text += u"?utm_source=newsletter&utm_medium=email&id=4711";
    while (text.size() < 120)
        text += u'x';
    return text;
}

// A URL as man writes it at 80 columns in a UTF-8 terminal, selected as
// whole lines: the paragraph's indentation on both lines, the line broken
// after a U+2010 HYPHEN that groff put in: 120 units.
inline std::u16string man_page_url() {
    std::u16string text = u"       https://docs.example.com/build/reference/build-con\u2010\n"
                          u"       fig-file-schema#top-level";
    while (text.size() < 119)
        text += u'x';
    return text + u"\n";
}

// The costliest shapes found, each `bytes` bytes of UTF-16 (terminator
// included): a URL followed by pairs of `piece` (a U+2010 HYPHEN and a line
// feed; "<"; a line feed and quote marks; a line feed and indentation with a
// unit after it, a line that never meets a closer).
inline std::u16string worst_shape(size_t bytes, const std::u16string &piece) {
    size_t units = bytes / 2 - 1;
    std::u16string text = u"http://example.com/";
    text.reserve(units + 1);
    while (text.size() + piece.size() <= units)
        text += piece;
    return text;
}

#endif
