// The clipboard by the platform's rules: one opener at a time, the emptier
// becomes the owner, the clipboard owns and frees its blocks, and a change
// made while open is announced to the viewer chain when it is closed.
#include <string.h>

#include <map>

#include "code_pages.h"
#include "desktop_internal.h"
#include "faults.h"
#include "global_memory.h"

namespace hosted {
namespace {

struct Entry {
    UINT format;
    HGLOBAL block; // NULL: offered, not yet rendered
    UINT from;     // the format it is converted from, 0 for none
    bool synthesized;
};

bool open = false;
HWND opener = NULL;
HWND owner = NULL;
std::vector<Entry> entries;
DWORD sequence = 0;
DWORD sequence_at_open = 0;
bool rendering = false; // inside WM_RENDERFORMAT: setting data changes nothing
size_t announced = 0;
size_t opens = 0;
std::map<HWND, size_t> opens_by;
bool synthesizing = true; // as Windows does
bool terminating = true;  // as Windows does

std::vector<unsigned char> read_block(HGLOBAL block);
HGLOBAL make_block(const std::vector<unsigned char> &bytes);

Entry *find_entry(UINT format) {
    for (Entry &entry : entries) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

// At closing, the platform offers the text formats it can make from the
// text that was set, and the locale of that text. Returns how far that moves
// the sequence number: as Wine counts, one for the locale and one for the
// text formats, each when it added any.
DWORD synthesize_formats() {
    UINT source8 = find_entry(CF_TEXT) != nullptr      ? CF_TEXT
                   : find_entry(CF_OEMTEXT) != nullptr ? CF_OEMTEXT
                                                       : 0;
    UINT source16 = find_entry(CF_UNICODETEXT) != nullptr ? CF_UNICODETEXT : 0;
    if (source8 == 0 && source16 == 0)
        return 0;
    DWORD steps = 0;
    if (find_entry(CF_LOCALE) == nullptr) {
        const unsigned char english_us[4] = {0x09, 0x04, 0, 0}; // LCID 1033
        entries.push_back(Entry{CF_LOCALE,
                                make_block(std::vector<unsigned char>(english_us, english_us + 4)),
                                0, true});
        ++steps;
    }
    bool text_added = false;
    for (UINT format : {static_cast<UINT>(CF_TEXT), static_cast<UINT>(CF_OEMTEXT),
                        static_cast<UINT>(CF_UNICODETEXT)}) {
        if (find_entry(format) != nullptr)
            continue;
        UINT from = format == CF_UNICODETEXT ? source8 : (source16 != 0 ? source16 : source8);
        entries.push_back(Entry{format, NULL, from, true});
        text_added = true;
    }
    return steps + (text_added ? 1 : 0);
}

// The text of `from` in `format`, up to its terminator and with one, through
// the code pages of the locale (see code_pages.h).
HGLOBAL convert_text(HGLOBAL source, UINT from, UINT format) {
    std::vector<unsigned char> in = read_block(source);
    std::vector<unsigned int> units;
    if (from == CF_UNICODETEXT) {
        for (size_t i = 0; i + 1 < in.size() && (in[i] | in[i + 1]) != 0; i += 2)
            units.push_back(in[i] | (in[i + 1] << 8));
    } else {
        for (size_t i = 0; i < in.size() && in[i] != 0; ++i)
            units.push_back(internal::unit_of_byte(in[i], from));
    }
    std::vector<unsigned char> out;
    for (unsigned int unit : units) {
        if (format == CF_UNICODETEXT) {
            out.push_back(static_cast<unsigned char>(unit & 0xFF));
            out.push_back(static_cast<unsigned char>(unit >> 8));
        } else {
            out.push_back(internal::byte_of_unit(static_cast<char16_t>(unit), format));
        }
    }
    out.insert(out.end(), format == CF_UNICODETEXT ? 2 : 1, 0);
    UncountedCalls uncounted;
    return make_block(out);
}

// As on Wine: the listeners' notices are posted first, then the chain's
// head is sent its notice; which a window that is both handles first
// depends on how its thread takes its messages.
void announce_change() {
    ++announced;
    internal::notify_listeners();
    HWND head = internal::viewer_head();
    if (head != NULL)
        internal::platform_send(head, WM_DRAWCLIPBOARD, reinterpret_cast<WPARAM>(owner), 0);
}

// A memory block the clipboard can take: a live block that is not a
// discarded (empty movable) one.
bool acceptable_block(HGLOBAL block) {
    if (lock_count(block) < 0)
        return false;
    UncountedCalls uncounted;
    void *memory = GlobalLock(block);
    if (memory == NULL)
        return false;
    GlobalUnlock(block);
    return true;
}

// As Windows does when text is set: the last unit of the block becomes NUL
// (the last two bytes, whatever the block's size), so that no reader finds
// text without a terminator.
void terminate_text(UINT format, HGLOBAL block) {
    size_t unit = format == CF_UNICODETEXT ? 2 : format == CF_TEXT || format == CF_OEMTEXT ? 1 : 0;
    UncountedCalls uncounted;
    SIZE_T size = GlobalSize(block);
    if (unit == 0 || size < unit)
        return;
    unsigned char *memory = static_cast<unsigned char *>(GlobalLock(block));
    if (memory == NULL)
        return;
    memset(memory + size - unit, 0, unit);
    GlobalUnlock(block);
}

std::vector<unsigned char> read_block(HGLOBAL block) {
    UncountedCalls uncounted;
    std::vector<unsigned char> bytes;
    const unsigned char *memory = static_cast<const unsigned char *>(GlobalLock(block));
    if (memory == NULL)
        return bytes;
    bytes.assign(memory, memory + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

HGLOBAL make_block(const std::vector<unsigned char> &bytes) {
    UncountedCalls uncounted; // the platform's own blocks: no fault of the program's fires here
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == NULL)
        return NULL;
    if (!bytes.empty()) {
        void *memory = GlobalLock(block);
        memcpy(memory, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

} // namespace

namespace internal {

void clipboard_window_destroyed(HWND window) {
    listener_window_destroyed(window);
    if (viewer_head() == window)
        viewer_head() = NULL; // the chain behind it is lost, as on Windows
    if (owner == window) {
        owner = NULL;
        // Formats it promised to render can no longer be had.
        bool dropped = false;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->block == NULL) {
                it = entries.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
        if (dropped) {
            ++sequence;
            announce_change();
        }
    }
    if (open && opener == window) {
        open = false;
        opener = NULL;
        if (sequence != sequence_at_open)
            announce_change();
    }
}

void reset_clipboard() {
    // The blocks go with the global memory reset that follows.
    open = false;
    opener = NULL;
    owner = NULL;
    entries.clear();
    sequence = 0;
    sequence_at_open = 0;
    rendering = false;
    synthesizing = true;
    terminating = true;
    announced = 0;
    opens = 0;
    opens_by.clear();
}

} // namespace internal

ClipFormat unicode_text(const std::u16string &text) {
    std::u16string units = text;
    units.push_back(u'\0');
    return unicode_units(units);
}

ClipFormat unicode_units(const std::u16string &units) {
    ClipFormat format;
    format.format = CF_UNICODETEXT;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(units.data());
    format.bytes.assign(bytes, bytes + units.size() * sizeof(char16_t));
    return format;
}

ClipFormat raw_format(UINT number, const std::string &bytes) {
    ClipFormat format;
    format.format = number;
    format.bytes.assign(bytes.begin(), bytes.end());
    return format;
}

bool foreign_copy(HWND copier, const std::vector<ClipFormat> &formats) {
    UncountedCalls uncounted;
    if (!OpenClipboard(copier))
        return false;
    EmptyClipboard();
    for (const ClipFormat &format : formats) {
        if (format.unrendered) {
            SetClipboardData(format.format, NULL);
            continue;
        }
        HGLOBAL block = make_block(format.bytes);
        if (block != NULL && SetClipboardData(format.format, block) == NULL)
            GlobalFree(block);
    }
    CloseClipboard();
    return true;
}

bool foreign_copy_text(HWND copier, const std::u16string &text) {
    return foreign_copy(copier, {unicode_text(text)});
}

bool foreign_open_clipboard(HWND window) {
    UncountedCalls uncounted;
    return OpenClipboard(window) != FALSE;
}

bool foreign_close_clipboard() {
    return CloseClipboard() != FALSE;
}

std::vector<UINT> clipboard_formats() {
    std::vector<UINT> formats;
    for (const Entry &entry : entries)
        formats.push_back(entry.format);
    return formats;
}

HGLOBAL clipboard_block(UINT format) {
    Entry *entry = find_entry(format);
    return entry == nullptr ? NULL : entry->block;
}

std::optional<std::vector<unsigned char>> clipboard_bytes(UINT format) {
    Entry *entry = find_entry(format);
    if (entry == nullptr || entry->block == NULL)
        return std::nullopt;
    return read_block(entry->block);
}

std::optional<std::u16string> clipboard_text() {
    std::optional<std::vector<unsigned char>> bytes = clipboard_bytes(CF_UNICODETEXT);
    if (!bytes)
        return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
        char16_t unit = static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

HWND clipboard_owner() {
    return owner;
}

void set_synthesized_text(bool on) {
    synthesizing = on;
}

void keep_unterminated_text(bool on) {
    terminating = !on;
}

bool clipboard_format_synthesized(UINT format) {
    Entry *entry = find_entry(format);
    return entry != nullptr && entry->synthesized;
}

bool clipboard_is_open() {
    return open;
}

HWND clipboard_opener() {
    return opener;
}

DWORD clipboard_sequence() {
    return sequence;
}

size_t clipboard_changes_announced() {
    return announced;
}

size_t clipboard_opens() {
    return opens;
}

size_t clipboard_opens_by(HWND window) {
    auto it = opens_by.find(window);
    return it == opens_by.end() ? 0 : it->second;
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    if (call_fails(Call::OpenClipboard))
        return FALSE;
    if (hWndNewOwner != NULL && !is_window(hWndNewOwner))
        return FALSE; // ERROR_INVALID_WINDOW_HANDLE
    if (open && opener != hWndNewOwner)
        return FALSE; // ERROR_ACCESS_DENIED: another window holds it open
    if (!open)
        sequence_at_open = sequence;
    open = true;
    opener = hWndNewOwner;
    ++opens;
    ++opens_by[hWndNewOwner];
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    if (!open)
        return FALSE; // ERROR_CLIPBOARD_NOT_OPEN
    open = false;
    opener = NULL;
    // Closed first, so the chain finds the clipboard free.
    if (sequence != sequence_at_open) {
        if (synthesizing)
            sequence += synthesize_formats();
        announce_change();
    }
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    if (call_fails(Call::EmptyClipboard))
        return FALSE; // refused: the content, its owner and blocks stay as they were
    if (!open)
        return FALSE; // ERROR_CLIPBOARD_NOT_OPEN
    HWND previous = owner;
    if (previous != NULL && is_window(previous))
        platform_send(previous, WM_DESTROYCLIPBOARD, 0, 0);
    std::vector<Entry> freed;
    freed.swap(entries);
    for (const Entry &entry : freed) {
        if (entry.block != NULL)
            GlobalFree(entry.block);
    }
    owner = opener;
    ++sequence; // even when it was empty already
    return TRUE;
}

HGLOBAL WINAPI SetClipboardData(UINT uFormat, HGLOBAL hMem) {
    if (call_fails(Call::SetClipboardData))
        return NULL; // refused: the block stays the caller's
    if (uFormat == 0 || !open)
        return NULL; // ERROR_CLIPBOARD_NOT_OPEN
    if (hMem != NULL && !acceptable_block(hMem))
        return NULL;
    if (hMem != NULL && terminating)
        terminate_text(uFormat, hMem);
    Entry *entry = find_entry(uFormat);
    if (entry == nullptr) {
        entries.push_back(Entry{uFormat, hMem, 0, false});
    } else {
        if (entry->block != NULL && entry->block != hMem)
            GlobalFree(entry->block); // the replaced block was the clipboard's
        entry->block = hMem;
        entry->from = 0;
        entry->synthesized = false;
    }
    if (!rendering)
        ++sequence;
    return hMem;
}

HGLOBAL WINAPI GetClipboardData(UINT uFormat) {
    if (call_fails(Call::GetClipboardData))
        return NULL;
    if (!open)
        return NULL; // ERROR_CLIPBOARD_NOT_OPEN
    Entry *entry = find_entry(uFormat);
    if (entry == nullptr)
        return NULL;
    if (entry->block == NULL && entry->from != 0) {
        UINT from = entry->from;
        HGLOBAL source = GetClipboardData(from); // may have to be rendered first
        entry = find_entry(uFormat);
        if (source == NULL || entry == nullptr)
            return NULL;
        entry->block = convert_text(source, from, uFormat);
        return entry->block;
    }
    if (entry->block == NULL && owner != NULL && is_window(owner)) {
        // Delayed rendering: the owner is asked to set the data now.
        struct Rendering { // cleared however the owner's answer ends
            Rendering() {
                rendering = true;
            }
            ~Rendering() {
                rendering = false;
            }
        } asking;
        platform_send(owner, WM_RENDERFORMAT, uFormat, 0);
        entry = find_entry(uFormat);
        if (entry == nullptr)
            return NULL;
    }
    return entry->block;
}

int WINAPI GetPriorityClipboardFormat(UINT *paFormatPriorityList, int cFormats) {
    if (entries.empty())
        return 0;
    for (int i = 0; paFormatPriorityList != NULL && i < cFormats; ++i) {
        if (find_entry(paFormatPriorityList[i]) != nullptr)
            return static_cast<int>(paFormatPriorityList[i]);
    }
    return -1;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    if (call_fails(Call::IsClipboardFormatAvailable))
        return FALSE;
    // Asked without opening the clipboard; a promised format counts.
    return format != 0 && find_entry(format) != nullptr;
}

HWND WINAPI GetClipboardOwner(void) {
    return owner;
}

DWORD WINAPI GetClipboardSequenceNumber(void) {
    return sequence;
}
