// What the clipboard tests of the platform suite share: copies made by the
// other program and the text on offer, with the platform's own calls only.
#ifndef VORLENT_TESTS_PLATFORM_CLIPBOARD_HELPERS_H
#define VORLENT_TESTS_PLATFORM_CLIPBOARD_HELPERS_H

#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "platform_fixture.h"

namespace platform_test {

// A block holding exactly these bytes.
inline HGLOBAL bytes_block(const std::string &bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != NULL && !bytes.empty()) {
        memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// A block holding exactly these units, with no terminator added.
inline HGLOBAL units_block(const Text &units) {
    return bytes_block(
        std::string(reinterpret_cast<const char *>(units.data()), units.size() * sizeof(WCHAR)));
}

// The other program copies: OpenClipboard(opener), EmptyClipboard, each
// format (a NULL block promises it), CloseClipboard. False when it could
// not open the clipboard.
inline bool other_copies(HWND opener, const std::vector<std::pair<UINT, HGLOBAL>> &formats) {
    bool opened = false;
    as_other([&] {
        opened = OpenClipboard(opener) != FALSE;
        if (!opened)
            return;
        EmptyClipboard();
        for (const auto &format : formats)
            SetClipboardData(format.first, format.second);
        CloseClipboard();
    });
    settle();
    return opened;
}

inline bool other_copies_text(HWND opener, const Text &text) {
    return other_copies(opener, {{CF_UNICODETEXT, text_block(text)}});
}

// Whether another program could open the clipboard now (it closes it again).
inline bool clipboard_free() {
    bool opened = false;
    as_other([&] {
        opened = OpenClipboard(NULL) != FALSE;
        if (opened)
            CloseClipboard();
    });
    return opened;
}

// The bytes of a format as a reader gets them, with the block's size;
// nullopt-like empty pair when the clipboard cannot be opened or lacks it.
inline bool read_format(UINT format, std::string *bytes) {
    if (!OpenClipboard(NULL))
        return false;
    HGLOBAL block = GetClipboardData(format);
    bool found = false;
    if (block != NULL) {
        const char *data = static_cast<const char *>(GlobalLock(block));
        if (data != NULL) {
            bytes->assign(data, GlobalSize(block));
            GlobalUnlock(block);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

// CF_UNICODETEXT up to its first NUL; empty when there is none.
inline Text clipboard_text() {
    std::string bytes;
    if (!read_format(CF_UNICODETEXT, &bytes))
        return Text();
    Text units(reinterpret_cast<const WCHAR *>(bytes.data()), bytes.size() / sizeof(WCHAR));
    return units.substr(0, units.find(WCHAR(0)));
}

} // namespace platform_test

#endif
