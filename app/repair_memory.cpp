// The memory of the last replacement. A text that comes back right after
// vorlent replaced it is what its copier meant: a person copying the same
// lines again, or a program putting its own text back. That text is left as
// it is, so that the user has the last word and no program can keep vorlent
// rewriting. Only a fingerprint of each text is kept, never the text.
#include "vorlent.h"

// A text that comes back later than this is a new copy like any other.
static const ULONGLONG kept_within_ms = 10000;

static struct {
    int held;                 // 1 from a replacement to the change that decides
    TextFingerprint original; // the text that was replaced
    TextFingerprint repaired; // the text that replaced it
    DWORD repair_sequence;    // the clipboard's sequence number after the replacement
    ULONGLONG repaired_at;    // GetTickCount64 at the replacement
    int kept;                 // 1 while the change below has been left as it came back
    DWORD kept_sequence;
} memory;

void forget_repair(void) {
    memory.held = 0;
    memory.kept = 0;
}

void reset_repair_memory(void) {
    forget_repair();
}

// FNV-1a over the 64 bits, fed each unit whole: every unit counts, so a text
// that differs from another in one unit anywhere has another fingerprint.
TextFingerprint fingerprint_of(const WCHAR *text) {
    TextFingerprint print;
    print.length = 0;
    print.hash = 0xcbf29ce484222325ull;
    for (; text[print.length] != 0; ++print.length) {
        print.hash ^= (unsigned short)text[print.length];
        print.hash *= 0x100000001b3ull;
    }
    return print;
}

static int same_text(TextFingerprint a, TextFingerprint b) {
    return a.length == b.length && a.hash == b.hash;
}

void remember_repair(TextFingerprint original, TextFingerprint repaired, DWORD sequence) {
    memory.held = 1;
    memory.original = original;
    memory.repaired = repaired;
    memory.repair_sequence = sequence;
    memory.repaired_at = GetTickCount64();
    memory.kept = 0;
}

int change_decided(DWORD sequence) {
    // No change since the replacement, or one more check of the change that
    // was left as it came back: the platform may announce one change twice.
    if (memory.held && sequence == memory.repair_sequence)
        return 1;
    if (memory.kept && sequence == memory.kept_sequence)
        return 1;
    memory.kept = 0;
    return 0;
}

int keep_as_it_came(TextFingerprint text, DWORD sequence) {
    if (!memory.held)
        return 0;
    // A clipboard history taking the replacement over is no answer to it.
    if (same_text(text, memory.repaired))
        return 1;
    int back =
        same_text(text, memory.original) && GetTickCount64() - memory.repaired_at <= kept_within_ms;
    memory.held = 0;
    if (back) {
        memory.kept = 1;
        memory.kept_sequence = sequence;
    }
    return back;
}
