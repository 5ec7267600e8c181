// The deferred clipboard check: reads the clipboard's text and, when it is a
// URL that needs repair, replaces the whole content by the repaired text.
#include "vorlent.h"

#include <string.h>

#include "url_text.h"

// CF_UNICODETEXT promises a NUL inside the block, but the block comes from
// another program: only a text that ends within its block is read.
static int ends_within(const WCHAR *text, SIZE_T block_bytes) {
    SIZE_T units = block_bytes / sizeof(WCHAR);
    if (units == 0)
        return 0;
    if (text[units - 1] == 0)
        return 1; // the usual block: sized to the text and its terminator
    for (SIZE_T i = 0; i + 1 < units; ++i) {
        if (text[i] == 0)
            return 1;
    }
    return 0;
}

// A GMEM_MOVEABLE copy of `bytes` bytes at `memory`, or NULL.
static HGLOBAL copy_of_block(const void *memory, SIZE_T bytes) {
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (copy == NULL)
        return NULL;
    void *to = GlobalLock(copy);
    if (to == NULL) {
        GlobalFree(copy);
        return NULL;
    }
    memcpy(to, memory, bytes);
    GlobalUnlock(copy);
    return copy;
}

// Puts `repaired` on the clipboard in place of its content; 1 when it is
// there. Emptying frees the content's blocks, so when the clipboard then
// refuses `repaired`, `original` (the user's text) goes back rather than
// leaving nothing. Each block stays ours until the clipboard takes it.
static int replace_text(HGLOBAL repaired, HGLOBAL original) {
    // Emptying also makes us the owner, which stops the check that follows.
    if (!EmptyClipboard()) {
        GlobalFree(repaired);
        GlobalFree(original);
        return 0; // the content stays as it was
    }
    if (SetClipboardData(CF_UNICODETEXT, repaired) != NULL) {
        GlobalFree(original);
        return 1;
    }
    GlobalFree(repaired);
    if (SetClipboardData(CF_UNICODETEXT, original) == NULL)
        GlobalFree(original);
    return 0;
}

// The memory of the last replacement. A text that comes back right after
// vorlent replaced it is what its copier meant: a person copying the same
// lines again, or a program putting its own text back. That text is left as
// it is, so that the user has the last word and no program can keep vorlent
// rewriting. Of each text only a fingerprint is kept, never the text.
static const DWORD kept_within_ms = 10000; // later, it is a new copy like any other
// Changes are told apart by their notices, not by the clipboard's sequence
// number at the check: under Wine that number also moves when a reader has
// a text format made from the content, which changes nothing.
static struct {
    // The fingerprint of the replaced text, 0 while nothing is remembered.
    unsigned long long original;
    unsigned long long repaired; // that of the text that replaced it
    DWORD repaired_at;           // GetTickCount at the replacement
    // The fingerprint of the text last left as it came back, 0 when none,
    // for the other checks of that same change.
    unsigned long long kept;
    // Changes of other programs heard of, counted by their notices (one
    // change may be announced twice, under the same number), and the count
    // at the keeping.
    unsigned changes;
    DWORD last_notice_sequence;
    unsigned changes_at_keep;
    // Of those, the changes made by another owner than the change before,
    // and their count at the replacement. One copy may reach us as two
    // changes of one owner (Wine importing an X copy, a clipboard history
    // setting the copy again); a program that rewrites another's copy
    // inside its notice makes a change of another owner.
    unsigned owner_changes;
    HWND last_owner;
    unsigned owner_changes_at_repair;
} memory;

void forget_repair(void) {
    memory.original = 0;
    memory.kept = 0;
}

// The notice is sent while the change is new, the check comes later: by
// then a second change may have followed (a program rewriting the clipboard
// inside its notice of the first), and the text found is not the next change.
LRESULT hear_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam) {
    DWORD sequence = GetClipboardSequenceNumber();
    HWND owner = GetClipboardOwner();
    if (owner != window && sequence != memory.last_notice_sequence) {
        ++memory.changes;
        memory.last_notice_sequence = sequence;
        if (owner != memory.last_owner)
            ++memory.owner_changes;
    }
    memory.last_owner = owner;
    return on_draw_clipboard(window, wparam, lparam);
}

// A text's fingerprint, its length and the hash of its units in one:
// FNV-1a over the 64 bits, fed each unit whole and then the length. A text
// that differs from another in one unit anywhere, or in its length, has
// another fingerprint (two texts share one by a chance of about 2^-64).
static unsigned long long fingerprint_of(const WCHAR *text) {
    unsigned long long hash = 0xcbf29ce484222325ull;
    SIZE_T units = 0;
    for (; text[units] != 0; ++units) {
        hash ^= (unsigned short)text[units];
        hash *= 0x100000001b3ull;
    }
    return (hash ^ units) * 0x100000001b3ull;
}

// For a change not ours holding this text: 1 when it is to be left as it
// is: the replaced text back within the time as the one change after the
// replacement, one more check of a change left so (the platform may
// announce one change twice), or the replacement itself set again by
// another program (which decides nothing: the change after it decides). Any
// other text forgets the replacement. Switched off, nothing is remembered.
static int keep_as_it_came(unsigned long long print, DWORD now) {
    if (memory.kept != 0) {
        if (print == memory.kept && memory.changes == memory.changes_at_keep)
            return 1;
        memory.kept = 0;
    }
    if (memory.original == 0)
        return 0;
    if (print == memory.repaired) {
        memory.owner_changes_at_repair = memory.owner_changes;
        return 1;
    }
    int back = print == memory.original && now - memory.repaired_at <= kept_within_ms &&
               memory.owner_changes - memory.owner_changes_at_repair <= 1;
    memory.original = 0;
    if (back) {
        memory.kept = print;
        memory.changes_at_keep = memory.changes;
    }
    return back;
}

// Called with the clipboard open and holding CF_UNICODETEXT.
static void rewrite_text(void) {
    HGLOBAL source = GetClipboardData(CF_UNICODETEXT);
    if (source == NULL)
        return; // the owner failed to render its text
    const WCHAR *text = (const WCHAR *)GlobalLock(source);
    if (text == NULL)
        return;
    SIZE_T bytes = GlobalSize(source);
    DWORD now = GetTickCount();
    unsigned long long print = 0;
    HGLOBAL repaired = NULL;
    HGLOBAL original = NULL;
    if (ends_within(text, bytes)) {
        // Fingerprinted only when there is a replacement to compare with, or
        // one to remember: other copies cost no pass of their own.
        if (memory.original != 0 || memory.kept != 0)
            print = fingerprint_of(text);
        if (!keep_as_it_came(print, now)) {
            repaired = repair_url_text(text);
            if (repaired != NULL) {
                original = copy_of_block(text, bytes);
                if (print == 0)
                    print = fingerprint_of(text);
            }
        }
    }
    GlobalUnlock(source);
    if (repaired == NULL)
        return;
    if (original == NULL) {
        // Without a way back, a refused replacement would lose the copy.
        GlobalFree(repaired);
        return;
    }
    // The replacement's fingerprint, 0 (which matches no text) when unreadable.
    unsigned long long repaired_print = 0;
    const WCHAR *repair = (const WCHAR *)GlobalLock(repaired);
    if (repair != NULL) {
        repaired_print = fingerprint_of(repair);
        GlobalUnlock(repaired);
    }
    // Switched off (a check queued before the switch), nothing is remembered.
    if (replace_text(repaired, original) && watching()) {
        memory.original = print;
        memory.repaired = repaired_print;
        memory.repaired_at = now;
        memory.kept = 0;
        memory.owner_changes_at_repair = memory.owner_changes;
    }
}

// Formats by which the copying program asks clipboard readers to leave its
// content alone (a password manager, say). Replacing the text would drop
// them and send the text where the program asked it not to go. The first is
// a mark by its presence alone; the other two hold a DWORD, 0 to keep the
// text out of the history or the cloud, nonzero to allow it.
static UINT exclude_format;
static UINT consent_formats[2];

void register_privacy_formats(void) {
    exclude_format = RegisterClipboardFormatW(TEXT("ExcludeClipboardContentFromMonitorProcessing"));
    consent_formats[0] = RegisterClipboardFormatW(TEXT("CanIncludeInClipboardHistory"));
    consent_formats[1] = RegisterClipboardFormatW(TEXT("CanUploadToCloudClipboard"));
}

// Called with the clipboard open and `format` on offer. A value that cannot
// be had counts as a refusal: the copying program meant something by it.
static int consent_refused(UINT format) {
    HGLOBAL block = GetClipboardData(format);
    if (block == NULL || GlobalSize(block) < sizeof(DWORD))
        return 1;
    const DWORD *value = (const DWORD *)GlobalLock(block);
    if (value == NULL)
        return 1;
    int refused = *value == 0;
    GlobalUnlock(block);
    return refused;
}

static int marked_private(void) {
    if (exclude_format != 0 && IsClipboardFormatAvailable(exclude_format))
        return 1;
    for (int i = 0; i < 2; ++i) {
        UINT format = consent_formats[i];
        if (format != 0 && IsClipboardFormatAvailable(format) && consent_refused(format))
            return 1;
    }
    return 0;
}

// 1 when the clipboard could be opened (and has been examined and closed),
// 0 when another window holds it open.
static int examine_clipboard(HWND window) {
    if (!OpenClipboard(window))
        return 0;
    // The owner first: our own content costs no look-up of the marks.
    if (GetClipboardOwner() != window) {
        UINT formats[1] = {CF_UNICODETEXT};
        if (!marked_private() && GetPriorityClipboardFormat(formats, 1) == CF_UNICODETEXT)
            rewrite_text();
        else
            forget_repair(); // private (neither repaired nor remembered) or no text
    }
    CloseClipboard();
    return 1;
}

// A refused check is tried again every 15 ms for the first 100 ms, then at
// intervals that double but are never more than 250 ms apart, until 2.5 s
// after the refusal: at 15, 30, 45, 60, 75, 90, 105, 135, 195, 315, 555,
// 805, ..., 2305 and 2500 ms, 19 tries. A clipboard history holds the
// clipboard a few milliseconds, so one of the quick tries finds it free. A
// program that looks at the clipboard on a timer often does so every 10 or
// 20 ms: 15 ms is a multiple of neither, so the quick tries fall at every
// point of such a beat and not all inside its looks. A longer hold is
// outlasted with one wake-up a quarter of a second, so the repair comes at
// most 250 ms after the release, and a try that meets another reader's short look costs at most
// 250 ms more. Later than 2.5 s the user has likely pasted the broken text,
// and a holder that long is more likely hung than reading.
static const UINT retry_quick_interval_ms = 15;
static const UINT retry_quick_span_ms = 100;
static const UINT retry_longest_interval_ms = 250;
static const UINT retry_span_ms = 2500;
// When the waiting try is due, counted from the refusal that started the
// tries; 0 while no try waits (and the retry timer is not set).
static UINT retry_due_ms = 0;
// The wait before that try.
static UINT retry_interval_ms = 0;

void reset_clipboard_rewrite(void) {
    retry_due_ms = 0;
    retry_interval_ms = 0;
}

void stop_retrying_clipboard(HWND window) {
    if (retry_due_ms > 0) {
        KillTimer(window, CLIPBOARD_RETRY_TIMER);
        retry_due_ms = 0;
        retry_interval_ms = 0;
    }
}

// The wait after a refusal `at` ms after the first one, `last` ms after the
// one before; 0 when the tries are over.
static UINT next_retry_interval(UINT at, UINT last) {
    if (at >= retry_span_ms)
        return 0;
    UINT interval = at < retry_quick_span_ms ? retry_quick_interval_ms : last * 2;
    if (interval > retry_longest_interval_ms)
        interval = retry_longest_interval_ms;
    if (interval > retry_span_ms - at)
        interval = retry_span_ms - at;
    return interval;
}

static void start_retrying(HWND window, UINT at, UINT last) {
    UINT interval = next_retry_interval(at, last);
    // A retry examines whatever is on the clipboard when it runs: switched
    // off, that may be a text copied after the switch.
    if (interval == 0 || !watching()) {
        stop_retrying_clipboard(window);
        return;
    }
    retry_due_ms = at + interval;
    retry_interval_ms = interval;
    // One-shot: each retry sets the timer anew. A new refusal while it is
    // set only resets it, so checks that pile up become one; a reset that is
    // refused must not leave the old timer ticking with no retry to run.
    if (SetTimer(window, CLIPBOARD_RETRY_TIMER, interval, NULL) == 0)
        stop_retrying_clipboard(window);
}

LRESULT process_clipboard(HWND window) {
    if (examine_clipboard(window))
        stop_retrying_clipboard(window); // it saw what is there now: no older retry is due
    else
        start_retrying(window, 0, 0);
    return 0;
}

LRESULT retry_clipboard(HWND window) {
    // Only a retry of ours that is waiting: any program can post WM_TIMER.
    if (retry_due_ms == 0)
        return 0;
    KillTimer(window, CLIPBOARD_RETRY_TIMER);
    UINT at = retry_due_ms;
    UINT last = retry_interval_ms;
    retry_due_ms = 0;
    retry_interval_ms = 0;
    if (!examine_clipboard(window))
        start_retrying(window, at, last); // the last refusal gives up silently
    return 0;
}
