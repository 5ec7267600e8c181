// Driver command for the soak: many clipboard changes with their expected
// outcome, mixed with switches off and on, second starts of vorlent and
// chain members joining and leaving; every outcome is checked.
#include "driver.h"
#include "joined_model.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct SoakCase {
    std::wstring given;
    std::wstring repaired; // meaningful when repairs is set
    bool repairs;
};

// One text a line. What vorlent must make of each is the model's answer: the
// model of the repair that the text tests check the engine and the case table
// against.
static std::vector<SoakCase> read_cases(const std::string &path) {
    std::vector<SoakCase> cases;
    FILE *file = fopen(path.c_str(), "r");
    if (file == NULL)
        return cases;
    static char line[1 << 16];
    while (fgets(line, sizeof line, file) != NULL) {
        line[strcspn(line, "\r\n")] = 0;
        SoakCase item;
        item.given = unescape(line);
        model::Repair expected =
            model::repair(std::u16string(item.given.begin(), item.given.end()));
        item.repairs = expected.returned;
        item.repaired.assign(expected.text.begin(), expected.text.end());
        cases.push_back(item);
    }
    fclose(file);
    return cases;
}

struct Soak {
    long changes = 0, repaired = 0, untouched = 0, while_off = 0, kept = 0;
    long switches = 0, second_starts = 0, chain_moves = 0, failures = 0;
    long late_notices = 0;   // one notice more than the changes, at one viewer
    long merged_notices = 0; // two changes heard as one notice, at one viewer
    bool connected = true;
    long expected[max_viewers] = {};
    // vorlent's last replacement, until the change after it decides: the
    // replaced text back within 10 s is left as it came.
    bool remembered = false;
    std::wstring replaced, replacement;
    ULONGLONG repaired_at = 0; // when the driver saw the replacement
};

// The text as vorlent reads it: up to its first NUL.
static std::wstring as_read(const std::wstring &text) {
    return text.substr(0, text.find(L'\0'));
}

// What vorlent remembers of a change it examined, switched on: a change
// holding its replacement again decides nothing, any other forgets.
static void examined(Soak &soak, const std::wstring &text) {
    if (as_read(text) != soak.replacement)
        soak.remembered = false;
}

static void fail(Soak &soak, const std::string &what) {
    if (++soak.failures <= 20)
        printf("soak failure at change %ld: %s\n", soak.changes, what.c_str());
    fflush(stdout);
}

// Places one text as the driver's window, in CF_UNICODETEXT only.
static bool place(const std::wstring &text) {
    if (!pump_until(2000, [] { return OpenClipboard(owner_window) != 0; }))
        return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    return true;
}

static bool read_text(std::wstring &text, HWND &owner) {
    if (!pump_until(2000, [] { return OpenClipboard(owner_window) != 0; }))
        return false;
    owner = GetClipboardOwner();
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    const wchar_t *units = block != NULL ? (const wchar_t *)GlobalLock(block) : NULL;
    text = units != NULL ? units : L"";
    if (units != NULL)
        GlobalUnlock(block);
    CloseClipboard();
    return units != NULL;
}

// A viewer may hear one notice more than there were changes: when the
// chain brings a change late, on a busy machine, vorlent's watchdog passes
// it on first, and the late notice too, for vorlent cannot tell it from a
// new one. That costs a member at most one extra notice per change, and
// the late one of a step may come only in the next: a step sees at most
// `most` extra notices. More is a fault, and so is any notice fewer. Each
// extra one is counted.
static bool within_late(Soak &soak, long extra, long most) {
    if (extra > 0)
        soak.late_notices += extra;
    return extra >= 0 && extra <= most;
}

// Every joined viewer of ours must see `more` further notifications, no fewer
// and (by the time the wait ends) at most one more.
static void expect_draws(Soak &soak, long more, const char *what) {
    for (int i = 0; i < max_viewers; ++i) {
        if (viewers[i].joined)
            soak.expected[i] += more;
    }
    bool reached = pump_until(5000, [&] {
        for (int i = 0; i < max_viewers; ++i) {
            if (viewers[i].joined && viewers[i].draws < soak.expected[i])
                return false;
        }
        return true;
    });
    for (int i = 0; i < max_viewers; ++i) {
        if (viewers[i].joined && !within_late(soak, viewers[i].draws - soak.expected[i], 1)) {
            char text[160];
            snprintf(text, sizeof text, "%s: viewer %d saw %ld notifications, want %ld%s", what, i,
                     viewers[i].draws, soak.expected[i], reached ? "" : " (timed out)");
            fail(soak, text);
        }
        if (viewers[i].joined)
            soak.expected[i] = viewers[i].draws; // report each fault once
    }
}

// Changes that end in vorlent's repair, now on the clipboard: `changes` of
// them, the repair included. They may reach the viewers as fewer notices,
// when vorlent reads the clipboard's number for one only once the next is
// on it (the next one's notice, coming while it passes that on, goes no
// further; on a busy machine its watchdog may pass a change before the
// chain's late notice brings it); and one may come late, once more. Once
// every viewer has heard of the repair, each must have seen from one
// notice to two more than the changes (a late one of the step before).
static void expect_draws_to_now(Soak &soak, long changes, const char *what) {
    DWORD now = GetClipboardSequenceNumber();
    bool reached = pump_until(5000, [&] {
        for (int i = 0; i < max_viewers; ++i) {
            if (viewers[i].joined &&
                (viewers[i].heard_sequence != now || viewers[i].draws < soak.expected[i] + 1))
                return false;
        }
        return true;
    });
    for (int i = 0; i < max_viewers; ++i) {
        if (!viewers[i].joined)
            continue;
        long more = viewers[i].draws - soak.expected[i];
        if (more < 1 || !within_late(soak, more > changes ? more - changes : 0, 2)) {
            char text[220];
            snprintf(text, sizeof text,
                     "%s: viewer %d saw %ld notifications, want 1 to %ld%s; it heard %lu last, "
                     "the clipboard is at %lu",
                     what, i, more, changes + 2, reached ? "" : " (timed out)",
                     (unsigned long)viewers[i].heard_sequence, (unsigned long)now);
            fail(soak, text);
        }
        if (more < changes)
            ++soak.merged_notices;
        soak.expected[i] = viewers[i].draws;
    }
}

static void expect_repair(Soak &soak, const std::wstring &wanted, const char *what) {
    HWND vorlent = find_vorlent();
    if (!pump_until(5000, [&] { return GetClipboardOwner() == vorlent; })) {
        fail(soak, std::string(what) + ": vorlent did not take the clipboard");
        return;
    }
    std::wstring text;
    HWND owner = NULL;
    if (!read_text(text, owner) || text != wanted || owner != vorlent)
        fail(soak, std::string(what) + ": read back " + escape(text) + " want " + escape(wanted));
}

static void remember(Soak &soak, const SoakCase &item) {
    soak.remembered = true;
    soak.replaced = as_read(item.given);
    soak.replacement = item.repaired;
    soak.repaired_at = GetTickCount64();
}

// Of the two sentinels, one that is not the text vorlent replaced last.
static const SoakCase &other_than_replaced(const Soak &soak, const SoakCase sentinels[2]) {
    return as_read(sentinels[0].given) == soak.replaced ? sentinels[1] : sentinels[0];
}

static void one_change(Soak &soak, const SoakCase &item, const SoakCase sentinels[2]) {
    bool back = soak.connected && soak.remembered && as_read(item.given) == soak.replaced;
    if (back && GetTickCount64() - soak.repaired_at > 5000) {
        // Near the end of vorlent's 10 s the outcome would be a guess: a
        // text that vorlent repairs comes instead.
        one_change(soak, other_than_replaced(soak, sentinels), sentinels);
        return;
    }
    if (!place(item.given)) {
        fail(soak, "cannot place " + escape(item.given));
        return;
    }
    ++soak.changes;
    if (!soak.connected) {
        ++soak.while_off;
        expect_draws(soak, 1, "while off");
        std::wstring text;
        HWND owner = NULL;
        read_text(text, owner);
        if (owner != owner_window || text != item.given.substr(0, item.given.find(L'\0')))
            fail(soak, "changed while off: " + escape(text));
        return;
    }
    if (back)
        soak.remembered = false;
    else
        examined(soak, item.given);
    if (item.repairs && !back) {
        ++soak.repaired;
        expect_repair(soak, item.repaired, "repair");
        expect_draws_to_now(soak, 2, "repair");
        remember(soak, item);
        return;
    }
    // Left alone, or kept as it came back: a repair right after it shows, by
    // the count of notifications, that vorlent's check of this text (which
    // runs first) replaced nothing.
    back ? ++soak.kept : ++soak.untouched;
    // The check of this text may run only once the sentinel is there, and
    // decide on the sentinel instead: it must not be the text replaced last,
    // which would be kept.
    const SoakCase &sentinel = other_than_replaced(soak, sentinels);
    place(sentinel.given);
    ++soak.changes;
    expect_repair(soak, sentinel.repaired, "repair after untouched text");
    expect_draws_to_now(soak, 3, "untouched text and the repair after it");
    remember(soak, sentinel);
}

// WM_CHANGECBCHAIN that our viewers have heard, all together.
static long chain_changes(void) {
    long heard = 0;
    for (const Viewer &viewer : viewers)
        heard += viewer.changes;
    return heard;
}

static void switch_connect(Soak &soak) {
    HWND vorlent = find_vorlent();
    // Clean text first, so that the join, which examines the clipboard at
    // once, has nothing to repair.
    if (!soak.connected) {
        place(L"soak: clean text before switching on");
        ++soak.changes;
        expect_draws(soak, 1, "clean text before switching on");
    }
    // Posted, as the tray menu posts it, so that it comes after the checks
    // vorlent has posted itself for the changes before: a sent switch
    // overtakes them, and one that runs after the switch-off examines the
    // change placed next. Done once the chain shows it: switched on, vorlent
    // heads it; switched off, it has left, which the platform tells the
    // head (a viewer of ours) unless vorlent was the head.
    bool was_head = GetClipboardViewer() == vorlent;
    long heard = chain_changes();
    PostMessageW(vorlent, WM_COMMAND, 0x101, 0);
    if (!pump_until(5000, [&] {
            HWND head = GetClipboardViewer();
            if (!soak.connected)
                return head == vorlent;
            return head != vorlent && (was_head || chain_changes() > heard);
        }))
        fail(soak, "the switch did not show in the chain");
    soak.connected = !soak.connected;
    soak.remembered = false; // switching off forgets; switched on, nothing is remembered yet
    ++soak.switches;
    // Joining examines the clipboard at once, but that notification reaches
    // vorlent before it knows its successor, so it goes no further.
    expect_draws(soak, 0, "switching");
}

struct BoxSearch {
    DWORD pid;
    HWND box;
};

static BOOL CALLBACK find_box(HWND window, LPARAM context) {
    BoxSearch *search = (BoxSearch *)context;
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

static void second_start(Soak &soak, const std::wstring &exe) {
    ++soak.second_starts;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::wstring command = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process)) {
        fail(soak, "cannot start a second vorlent");
        return;
    }
    BoxSearch search = {process.dwProcessId, NULL};
    pump_until(20000, [&] {
        EnumWindows(find_box, (LPARAM)&search);
        return search.box != NULL;
    });
    if (search.box == NULL) {
        fail(soak, "the second start showed no box");
    } else {
        HWND text_control = GetDlgItem(search.box, 0xFFFF);
        wchar_t text[128] = L"";
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(text_control, WM_GETTEXT, 128, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                            &copied);
        if (wcscmp(text, L"vorlent is already executed.") != 0)
            fail(soak, "box text " + escape(text));
        PostMessageW(GetDlgItem(search.box, IDOK), BM_CLICK, 0, 0);
    }
    DWORD code = 1;
    bool ended = pump_until(
        20000, [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
    GetExitCodeProcess(process.hProcess, &code);
    if (!ended || code != 0)
        fail(soak, "the second start did not end with 0");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static void move_member(Soak &soak, int index) {
    ++soak.chain_moves;
    Viewer &viewer = viewers[index];
    if (viewer.joined) {
        on_chain_thread([&] {
            ChangeClipboardChain(viewer.window, viewer.next);
            viewer.joined = false;
            viewer.next = NULL;
        });
        return;
    }
    HWND window = viewer_window(index);
    // The platform tells the new head of the present content at once, before
    // it knows its successor: that notification goes only to it.
    on_chain_thread([&] {
        viewer.joined = true;
        soak.expected[index] = viewer.draws;
        viewer.next = SetClipboardViewer(window);
    });
    soak.expected[index] += 1;
    pump_until(2000, [&] { return viewer.draws >= soak.expected[index]; });
}

// soak CASEFILE CHANGES EXE [SWITCH_EVERY START_EVERY MOVE_EVERY]
void cmd_soak(const std::vector<std::string> &words) {
    if (words.size() < 4) {
        reply(false, "usage=soak\\sCASEFILE\\sCHANGES\\sEXE");
        return;
    }
    std::vector<SoakCase> cases = read_cases(words[1]);
    long total = atol(words[2].c_str());
    std::wstring exe = unescape(words[3]);
    long switch_every = words.size() > 4 ? atol(words[4].c_str()) : 997;
    long start_every = words.size() > 5 ? atol(words[5].c_str()) : 2003;
    long move_every = words.size() > 6 ? atol(words[6].c_str()) : 331;
    // Two texts that vorlent repairs, to show that it left the one before.
    SoakCase sentinels[2];
    int found = 0;
    for (const SoakCase &item : cases) {
        if (found < 2 && item.repairs && (found == 0 || item.given != sentinels[0].given))
            sentinels[found++] = item;
    }
    if (found < 2 || find_vorlent() == NULL) {
        reply(false, "cases-or-vorlent-missing");
        return;
    }
    Soak soak;
    for (int i = 0; i < max_viewers; ++i)
        soak.expected[i] = viewers[i].draws;
    unsigned long seed = 12345;
    long last_switch = 0, last_start = 0, last_move = 0, step = 0;
    ULONGLONG started = GetTickCount64();
    while (soak.changes < total) {
        seed = seed * 1103515245u + 12345u;
        one_change(soak, cases[(seed >> 8) % cases.size()], sentinels);
        ++step;
        // Watching stays on for switch_every changes and off for a tenth of that.
        long period = soak.connected ? switch_every : switch_every / 10 + 1;
        if (soak.changes - last_switch >= period) {
            last_switch = soak.changes;
            switch_connect(soak);
        }
        if (soak.changes - last_start >= start_every) {
            last_start = soak.changes;
            second_start(soak, exe);
        }
        if (soak.changes - last_move >= move_every) {
            last_move = soak.changes;
            move_member(soak, 1 + (int)(soak.chain_moves % 2));
        }
        if (step % 1000 == 0) {
            printf("soak: %ld changes, %ld failures, %llu s\n", soak.changes, soak.failures,
                   (GetTickCount64() - started) / 1000);
            fflush(stdout);
        }
    }
    if (!soak.connected)
        switch_connect(soak);
    // Late notices are a busy machine's few; a notice passed twice as a rule
    // would show as one in every change or two.
    if (soak.late_notices * 100 > soak.changes) {
        char text[120];
        snprintf(text, sizeof text, "%ld extra notices in %ld changes, more than one in 100",
                 soak.late_notices, soak.changes);
        fail(soak, text);
    }
    char text[300];
    snprintf(text, sizeof text,
             "changes=%ld repaired=%ld untouched=%ld kept=%ld while_off=%ld switches=%ld "
             "second_starts=%ld chain_moves=%ld late_notices=%ld merged_notices=%ld failures=%ld "
             "seconds=%llu",
             soak.changes, soak.repaired, soak.untouched, soak.kept, soak.while_off, soak.switches,
             soak.second_starts, soak.chain_moves, soak.late_notices, soak.merged_notices,
             soak.failures, (GetTickCount64() - started) / 1000);
    reply(soak.failures == 0, text);
}
