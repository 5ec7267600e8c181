// The repair written with std::regex. The standard library has no
// regex_traits<char16_t>, so the text is converted to std::wstring and the
// expressions are std::wregex, as a user's script would have to do.
#include "regex_repair.h"

#include <regex>

namespace {

// The engine's whitespace: the fixed set below 0x0100 and the platform's
// space class above it.
#define WS L"\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000"

// Compiled once, on the first repair.
struct Patterns {
    std::wregex leading_space{L"[" WS L"]+"};
    std::wregex line_break{L"\\\\*[\\r\\n]"};
    std::wregex any_space{L"[" WS L"]"};
    std::wregex trailing_backslashes{L"\\\\+$"};
    std::wregex url_prefix{L"(h?)ttps?://"};
};

const Patterns &patterns() {
    static const Patterns compiled;
    return compiled;
}

} // namespace

bool regex_repair(const std::u16string &given, std::u16string *repaired) {
    std::u16string::size_type end = given.find(u'\0');
    if (end == std::u16string::npos)
        end = given.size();
    std::wstring text(given.begin(), given.begin() + end);

    const Patterns &re = patterns();
    std::wsmatch m;
    bool skipped = false;
    if (std::regex_search(text, m, re.leading_space, std::regex_constants::match_continuous)) {
        text.erase(0, m.length());
        skipped = true;
    }
    bool had_space = std::regex_search(text, re.any_space);
    std::wstring joined = std::regex_replace(text, re.line_break, L"");
    if (std::regex_search(joined, m, re.any_space))
        joined.resize(m.position());
    joined = std::regex_replace(joined, re.trailing_backslashes, L"");

    if (!std::regex_search(joined, m, re.url_prefix, std::regex_constants::match_continuous))
        return false;
    bool missing_letter = m.length(1) == 0;
    if (!missing_letter && !skipped && !had_space)
        return false;
    repaired->clear();
    if (missing_letter)
        repaired->push_back(u'h');
    for (wchar_t unit : joined)
        repaired->push_back(static_cast<char16_t>(unit));
    return true;
}
