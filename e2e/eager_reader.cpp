// A viewer that examines the clipboard right after each change, as vorlent
// does, to tell the platform's behaviour apart from vorlent's: it reads the
// text and, in mode 2, drops leading spaces and backslash-line breaks. In
// mode 3 it plays a clipboard history: it reads every format and keeps the
// clipboard open a while, as a history does while it stores the item.
#include "driver.h"

#include <string.h>

static std::wstring rewritten(const std::wstring &text) {
    std::wstring out;
    size_t i = text.find_first_not_of(L' ');
    for (; i != std::wstring::npos && i < text.size(); ++i) {
        if (text.compare(i, 3, L"\\\r\n") == 0)
            i += 2;
        else if (text.compare(i, 2, L"\\\n") == 0)
            i += 1;
        else
            out += text[i];
    }
    return out;
}

static void read_like_a_history(const Viewer &viewer) {
    for (UINT format = EnumClipboardFormats(0); format != 0;
         format = EnumClipboardFormats(format)) {
        HANDLE block = GetClipboardData(format);
        if (block != NULL && format != CF_BITMAP && format != CF_ENHMETAFILE &&
            format != CF_METAFILEPICT && GlobalLock(block) != NULL)
            GlobalUnlock(block);
    }
    if (viewer.hold_ms > 0)
        Sleep(viewer.hold_ms);
}

void eager_check(HWND window, Viewer &viewer) {
    ++viewer.eager_checks;
    if (!OpenClipboard(window)) {
        ++viewer.refused;
        return;
    }
    if (viewer.eager == 3) {
        read_like_a_history(viewer);
        CloseClipboard();
        return;
    }
    std::wstring text, changed;
    if (GetClipboardOwner() != window) {
        HANDLE block = GetClipboardData(CF_UNICODETEXT);
        const wchar_t *units = block != NULL ? (const wchar_t *)GlobalLock(block) : NULL;
        if (units != NULL) {
            text = units;
            GlobalUnlock(block);
        }
        changed = rewritten(text);
    }
    if (viewer.eager == 2 && !text.empty() && changed != text) {
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (changed.size() + 1) * sizeof(wchar_t));
        memcpy(GlobalLock(block), changed.c_str(), (changed.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}
