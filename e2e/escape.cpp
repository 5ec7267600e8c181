// The driver's text codec: UTF-16 text as one space-free word of ASCII.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

std::wstring unescape(const std::string &text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += (wchar_t)(unsigned char)c;
            continue;
        }
        char kind = text[++i];
        if (kind == 'r')
            out += L'\r';
        else if (kind == 'n')
            out += L'\n';
        else if (kind == 't')
            out += L'\t';
        else if (kind == 's')
            out += L' ';
        else if (kind == 'u' && i + 4 < text.size()) {
            out += (wchar_t)strtoul(text.substr(i + 1, 4).c_str(), NULL, 16);
            i += 4;
        } else
            out += (wchar_t)(unsigned char)kind; // \\ and anything else: the character itself
    }
    return out;
}

std::string escape(const std::wstring &text) {
    std::string out;
    for (wchar_t unit : text) {
        if (unit == L'\\')
            out += "\\\\";
        else if (unit == L'\r')
            out += "\\r";
        else if (unit == L'\n')
            out += "\\n";
        else if (unit == L'\t')
            out += "\\t";
        else if (unit == L' ')
            out += "\\s";
        else if (unit > 0x20 && unit < 0x7F)
            out += (char)unit;
        else {
            char code[8];
            snprintf(code, sizeof code, "\\u%04X", (unsigned)unit);
            out += code;
        }
    }
    return out;
}
