// Texts written as blank-separated pieces, as in the case tables: "http://x/ CR LF y".
// Named pieces stand for one unit each; U+XXXX stands for any unit.
#ifndef VORLENT_TESTS_NOTATION_H
#define VORLENT_TESTS_NOTATION_H

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

inline std::u16string units(const std::string &notation) {
    static const struct {
        const char *name;
        char16_t unit;
    } named[] = {{"CR", 0x000D}, {"LF", 0x000A}, {"TAB", 0x0009}, {"SP", 0x0020},  {"NBSP", 0x00A0},
                 {"VT", 0x000B}, {"FF", 0x000C}, {"NEL", 0x0085}, {"BSL", 0x005C}, {"NUL", 0x0000}};
    if (notation == "the empty text")
        return u"";
    std::u16string text;
    std::istringstream pieces(notation);
    std::string piece;
    while (pieces >> piece) {
        bool found = false;
        for (const auto &n : named) {
            if (piece == n.name) {
                text += n.unit;
                found = true;
                break;
            }
        }
        if (found)
            continue;
        if (piece.size() == 6 && piece.compare(0, 2, "U+") == 0) {
            text += static_cast<char16_t>(std::strtoul(piece.c_str() + 2, nullptr, 16));
            continue;
        }
        for (unsigned char c : piece)
            text += static_cast<char16_t>(c);
    }
    return text;
}

// Printable form for failure messages: ASCII as is, every other unit as <XXXX>.
inline std::string shown(const std::u16string &text) {
    std::string out = "\"";
    for (char16_t u : text) {
        if (u >= 0x21 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(u));
            out += hex;
        }
    }
    return out + "\"";
}

#endif
