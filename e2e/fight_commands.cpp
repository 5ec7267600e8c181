// Driver command for a program that fights over the clipboard: it owns a
// text and puts it back whenever another program replaced it, as a sync tool
// or a second URL tool with other rules does, finding out by a poll of the
// clipboard's sequence number.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

// Places the text; the sequence number of that change, read before closing
// so that no change after it counts as ours, or 0 when it could not.
static DWORD put_text(const std::wstring &text) {
    if (!open_clipboard(owner_window, 2000))
        return 0;
    EmptyClipboard();
    HGLOBAL block = text_block(text);
    if (SetClipboardData(CF_UNICODETEXT, block) == NULL)
        GlobalFree(block);
    DWORD sequence = GetClipboardSequenceNumber();
    CloseClipboard();
    return sequence;
}

// What the clipboard holds now is that text, ours.
static bool holds_own(const std::wstring &text) {
    if (!open_clipboard(owner_window, 2000))
        return false;
    std::wstring held;
    SIZE_T bytes = 0;
    bool same = GetClipboardOwner() == owner_window && block_text(CF_UNICODETEXT, held, bytes) &&
                held == text;
    CloseClipboard();
    return same;
}

// fight PERIOD_MS MS TEXT...: for each text in turn, for MS ms, places it and
// then every PERIOD_MS looks at the sequence number; at a change that left
// vorlent the owner, it puts its text back. Replies with, for each text, the
// replacements by vorlent it undid and the changes it saw, and whether its
// text was on the clipboard at the end.
void cmd_fight(const std::vector<std::string> &words) {
    if (words.size() < 4) {
        reply(false, "usage=fight\\sPERIOD_MS\\sMS\\sTEXT...");
        return;
    }
    DWORD period_ms = (DWORD)atol(words[1].c_str());
    DWORD ms = (DWORD)atol(words[2].c_str());
    HWND vorlent = find_vorlent();
    if (vorlent == NULL) {
        reply(false, "vorlent=none");
        return;
    }
    std::string fields;
    bool ok = true;
    for (size_t i = 3; i < words.size(); ++i) {
        std::wstring text = unescape(words[i]);
        DWORD seen = put_text(text);
        if (seen == 0) {
            reply(false, "placed=0");
            return;
        }
        long undone = 0, changes = 0;
        ULONGLONG end = GetTickCount64() + ms;
        while (GetTickCount64() < end) {
            // Pumping, not sleeping: the platform sends the owner messages
            // when another program empties the clipboard.
            pump_until(period_ms, [] { return false; });
            DWORD now = GetClipboardSequenceNumber();
            if (now == seen)
                continue;
            ++changes;
            seen = now;
            if (GetClipboardOwner() == vorlent) {
                ++undone;
                seen = put_text(text);
                ok = seen != 0 && ok;
            }
        }
        char text_fields[120];
        snprintf(text_fields, sizeof text_fields, "%sundone_%zu=%ld changes_%zu=%ld kept_%zu=%d",
                 fields.empty() ? "" : " ", i - 2, undone, i - 2, changes, i - 2,
                 holds_own(text) ? 1 : 0);
        fields += text_fields;
    }
    reply(ok, fields);
}
