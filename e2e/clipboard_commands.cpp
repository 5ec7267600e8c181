// Driver commands for the clipboard: place content in several formats, read
// it back with its owner and formats, wait for vorlent's replacement.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

static const wchar_t private_format_name[] = L"vorlent e2e private";

static UINT private_format(void) {
    static UINT format = RegisterClipboardFormatW(private_format_name);
    return format;
}

bool open_clipboard(HWND window, DWORD timeout_ms) {
    return pump_until(timeout_ms, [&] { return OpenClipboard(window) != 0; });
}

static HGLOBAL make_block(const void *bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == NULL)
        return NULL;
    if (size > 0) {
        void *data = GlobalLock(block);
        memcpy(data, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

HGLOBAL text_block(const std::wstring &text) {
    return make_block(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

static std::string hex_bytes(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)strtoul(hex.substr(i, 2).c_str(), NULL, 16);
    return bytes;
}

// One block for a put argument: u:TEXT, a:TEXT (CF_TEXT, units below 256),
// p:TEXT (the private format), raw:HEX (CF_UNICODETEXT bytes as given),
// big:MIB (a URL broken once, then 'y' up to MIB mebibytes, in CF_UNICODETEXT),
// norender (CF_UNICODETEXT promised for delayed rendering that never comes),
// mark:NAME[=VALUE] (the registered format NAME holding a DWORD, 0 unless
// given, as the marks that ask clipboard monitors and histories to leave the
// content alone, or allow it, do).
static bool set_one(const std::string &arg) {
    size_t colon = arg.find(':');
    std::string kind = arg.substr(0, colon);
    std::string value = colon == std::string::npos ? "" : arg.substr(colon + 1);
    UINT format = CF_UNICODETEXT;
    HGLOBAL block = NULL;
    if (kind == "u") {
        block = text_block(unescape(value));
    } else if (kind == "p") {
        format = private_format();
        block = text_block(unescape(value));
    } else if (kind == "a") {
        format = CF_TEXT;
        std::wstring wide = unescape(value);
        std::string narrow(wide.begin(), wide.end());
        block = make_block(narrow.c_str(), narrow.size() + 1);
    } else if (kind == "raw") {
        std::string bytes = hex_bytes(value);
        block = make_block(bytes.data(), bytes.size());
    } else if (kind == "big") {
        size_t units = (size_t)atol(value.c_str()) * 1024 * 1024 / sizeof(wchar_t);
        std::wstring text = L"http://x/\r\n";
        text.resize(units - 1, L'y');
        block = text_block(text);
    } else if (kind == "mark") {
        size_t equals = value.find('=');
        format = RegisterClipboardFormatW(unescape(value.substr(0, equals)).c_str());
        DWORD held =
            equals == std::string::npos ? 0 : (DWORD)strtoul(value.c_str() + equals + 1, NULL, 0);
        block = make_block(&held, sizeof held);
    } else if (kind == "norender") {
        // Promised but never rendered: the owner ignores WM_RENDERFORMAT.
        SetClipboardData(CF_UNICODETEXT, NULL);
        return true;
    } else {
        return false;
    }
    return block != NULL && SetClipboardData(format, block) != NULL;
}

static std::string owner_name(HWND owner) {
    if (owner == NULL)
        return "none";
    if (owner == find_vorlent())
        return "vorlent";
    if (owner == owner_window)
        return "driver";
    return "other";
}

// put [noowner] [hold:MS] ARG...: replaces the clipboard content by the given
// formats; with hold, opens the clipboard again at once and keeps it open,
// and says who owned the content when it let go (held_owner). Opening it
// again races the checks of the programs told of the change; on a busy
// machine one of them may get there first, and then the content is placed
// anew, up to 100 times (the checks may win a run of tries: 19 seen with two
// suites at once): tries says how often it was placed, lost_repaired after
// how many of the lost tries vorlent owned the clipboard. vorlent leaves the
// text it replaced as it is when that text comes straight back, so after
// such a loss another broken URL is placed first, and its repair awaited:
// that shows vorlent has seen a change between. Each lost repair costs
// three notices more than the placements.
void cmd_put(const std::vector<std::string> &words) {
    size_t first = 1;
    HWND opener = owner_window;
    DWORD hold_ms = 0;
    if (words.size() > first && words[first] == "noowner") {
        opener = NULL;
        ++first;
    }
    if (words.size() > first && words[first].compare(0, 5, "hold:") == 0) {
        hold_ms = (DWORD)atol(words[first].c_str() + 5);
        ++first;
    }
    bool ok = true, held = false;
    int tries = 0, lost_repaired = 0;
    while (!held && tries < (hold_ms > 0 ? 100 : 1)) {
        if (!open_clipboard(opener, 2000)) {
            if (tries > 0)
                break; // placed once; the reply tells it was not held
            reply(false, "cannot-open");
            return;
        }
        if (tries++ > 0 && GetClipboardOwner() == find_vorlent()) {
            ++lost_repaired;
            EmptyClipboard();
            set_one("u:ttp://placed/again");
            CloseClipboard();
            HWND vorlent = find_vorlent();
            pump_until(5000, [vorlent] { return GetClipboardOwner() == vorlent; });
            if (!open_clipboard(opener, 2000)) {
                reply(false, "cannot-open-again");
                return;
            }
        }
        EmptyClipboard();
        ok = true;
        for (size_t i = first; i < words.size(); ++i)
            ok = set_one(words[i]) && ok;
        CloseClipboard();
        held = hold_ms > 0 && OpenClipboard(owner_window);
    }
    std::string held_owner = "-";
    if (held) {
        pump_until(hold_ms, [] { return false; });
        held_owner = owner_name(GetClipboardOwner());
        CloseClipboard();
    }
    char text[100];
    snprintf(text, sizeof text, "seq=%lu held=%d tries=%d lost_repaired=%d held_owner=",
             (unsigned long)GetClipboardSequenceNumber(), held ? 1 : 0, tries, lost_repaired);
    reply(ok, text + held_owner);
}

static unsigned long fnv1a(const wchar_t *text, size_t units) {
    unsigned long hash = 2166136261u;
    for (size_t i = 0; i < units; ++i) {
        hash = (hash ^ (text[i] & 0xFF)) * 16777619u;
        hash = (hash ^ ((unsigned)text[i] >> 8)) * 16777619u;
        hash &= 0xFFFFFFFFu;
    }
    return hash;
}

// The text of a block in the given format, ended at its first NUL or its end.
bool block_text(UINT format, std::wstring &text, SIZE_T &bytes) {
    HANDLE block = GetClipboardData(format);
    if (block == NULL)
        return false;
    bytes = GlobalSize(block);
    const unsigned char *data = (const unsigned char *)GlobalLock(block);
    if (data == NULL)
        return false;
    text.clear();
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        for (SIZE_T i = 0; i < bytes && data[i] != 0; ++i)
            text += (wchar_t)data[i];
    } else {
        const wchar_t *units = (const wchar_t *)data;
        for (SIZE_T i = 0; i < bytes / sizeof(wchar_t) && units[i] != 0; ++i)
            text += units[i];
    }
    GlobalUnlock(block);
    return true;
}

// A format as the read reply names it: "private" for the driver's own, r:NAME
// for another registered one, else its number.
static std::string format_name(UINT format) {
    if (format == private_format())
        return "private";
    wchar_t name[256];
    if (format >= 0xC000 && GetClipboardFormatNameW(format, name, 256) > 0)
        return "r:" + escape(name);
    return std::to_string(format);
}

static std::string read_fields(void) {
    std::string fields = "owner=" + owner_name(GetClipboardOwner()) + " formats=";
    bool has_text = false, has_ansi = false, has_private = false;
    bool first = true;
    for (UINT format = EnumClipboardFormats(0); format != 0;
         format = EnumClipboardFormats(format)) {
        fields += (first ? "" : ",") + format_name(format);
        first = false;
        has_text = has_text || format == CF_UNICODETEXT;
        has_ansi = has_ansi || format == CF_TEXT;
        has_private = has_private || format == private_format();
    }
    if (first)
        fields += "-";
    std::wstring text;
    SIZE_T bytes = 0;
    if (has_private && block_text(private_format(), text, bytes))
        fields += " ptext=" + escape(text);
    if (has_ansi && block_text(CF_TEXT, text, bytes))
        fields += " atext=" + escape(text.substr(0, 4096));
    if (has_text && block_text(CF_UNICODETEXT, text, bytes)) {
        char numbers[80];
        snprintf(numbers, sizeof numbers, " bytes=%lu len=%lu fnv=%08lx", (unsigned long)bytes,
                 (unsigned long)text.size(), fnv1a(text.c_str(), text.size()));
        fields += numbers;
        // Huge texts are compared by length and hash; the reply keeps a head.
        fields += " tail=" + escape(text.substr(text.size() > 16 ? text.size() - 16 : 0));
        fields += " text=" + escape(text.substr(0, 4096));
    }
    return fields;
}

// read: owner, formats in the platform's order, and the texts.
void cmd_read(const std::vector<std::string> &words) {
    (void)words;
    if (!open_clipboard(owner_window, 2000)) {
        // Say who keeps it open: its window, class and process.
        HWND holder = GetOpenClipboardWindow();
        DWORD pid = 0;
        GetWindowThreadProcessId(holder, &pid);
        wchar_t name[64] = L"";
        GetClassNameW(holder, name, 64);
        char text[160];
        snprintf(text, sizeof text,
                 "cannot-open holder=%p holder_pid=%lu vorlent_pid=", (void *)holder,
                 (unsigned long)pid);
        DWORD vorlent_pid = 0;
        GetWindowThreadProcessId(find_vorlent(), &vorlent_pid);
        reply(false, text + std::to_string(vorlent_pid) + " holder_class=" + escape(name));
        return;
    }
    std::string fields = read_fields();
    CloseClipboard();
    reply(true, fields);
}

// wait-owner MS: until vorlent's window owns the clipboard.
void cmd_wait_owner(const std::vector<std::string> &words) {
    DWORD timeout = words.size() > 1 ? (DWORD)atol(words[1].c_str()) : 2000;
    ULONGLONG start = GetTickCount64();
    bool ok = pump_until(timeout, [] {
        HWND vorlent = find_vorlent();
        return vorlent != NULL && GetClipboardOwner() == vorlent;
    });
    char text[64];
    snprintf(text, sizeof text, "ms=%llu owner=", GetTickCount64() - start);
    reply(ok, text + owner_name(GetClipboardOwner()));
}

RepairOutcome place_broken_url(const wchar_t *broken, const wchar_t *repaired, DWORD wait_ms) {
    if (!open_clipboard(owner_window, 2000))
        return url_unplaced;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, text_block(broken));
    CloseClipboard();
    HWND vorlent = find_vorlent();
    // Only watched, not opened, while vorlent is at work.
    if (!pump_until(wait_ms, [&] { return GetClipboardOwner() == vorlent; }))
        return url_unrepaired;
    // Readable once vorlent has closed the clipboard again.
    std::wstring text;
    SIZE_T bytes = 0;
    bool opened = open_clipboard(owner_window, 2000);
    bool right = opened && block_text(CF_UNICODETEXT, text, bytes) && text == repaired;
    if (opened)
        CloseClipboard();
    return right ? url_repaired : url_wrong;
}

// latency N: N broken URLs placed one after another; for each, the time until
// vorlent owns the clipboard and the repaired text has been read back.
void cmd_latency(const std::vector<std::string> &words) {
    int count = words.size() > 1 ? atoi(words[1].c_str()) : 100;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    int missed = 0, wrong = 0;
    for (int i = 0; i < count; ++i) {
        wchar_t broken[80], repaired[80];
        swprintf(broken, 80, L"http://example.com/%d/\r\npath", i);
        swprintf(repaired, 80, L"http://example.com/%d/path", i);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        RepairOutcome outcome = place_broken_url(broken, repaired, 2000);
        QueryPerformanceCounter(&end);
        if (outcome == url_unplaced || outcome == url_unrepaired) {
            ++missed;
            continue;
        }
        if (outcome == url_wrong)
            ++wrong;
        times.push_back(1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times.empty() ? 0.0 : times[(size_t)(q * (times.size() - 1))];
    };
    char text[200];
    snprintf(text, sizeof text,
             "count=%d missed=%d wrong=%d median_ms=%.2f p99_ms=%.2f max_ms=%.2f", count, missed,
             wrong, at(0.5), at(0.99), times.empty() ? 0.0 : times.back());
    reply(missed == 0 && wrong == 0, text);
}
