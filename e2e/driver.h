// Shared parts of the e2e driver: its windows, the message pump that keeps
// them answering while a command waits, the reply line and the text codec.
//
// Two threads own windows. The main thread runs the commands and owns the
// window that places content (owner_window). The chain thread owns the
// viewers and does nothing but handle their messages, so that they answer
// the chain at once, as a member does, also while a command is busy (reading
// 64 MiB, say); it hangs only when told to ("hang").
#ifndef VORLENT_E2E_DRIVER_H
#define VORLENT_E2E_DRIVER_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A window of ours in the clipboard viewer chain, owned by the chain thread.
// Its fields are written on the chain thread (the settings also by commands)
// and read by commands on the main thread while it runs: volatile, aligned
// words, so that each read sees a whole value that is current.
struct Viewer {
    HWND volatile window = NULL;
    HWND volatile next = NULL;
    volatile bool joined = false;
    volatile long draws = 0; // WM_DRAWCLIPBOARD received
    // The clipboard's sequence number when the last WM_DRAWCLIPBOARD came.
    volatile DWORD heard_sequence = 0;
    volatile long changes = 0; // WM_CHANGECBCHAIN received
    volatile int eager = 0;    // 1: reads the clipboard after each change, 2: also rewrites it,
                               // 3: reads every format and keeps the clipboard open hold_ms, as
                               // a clipboard history does while it stores the item
    volatile long eager_checks = 0;
    volatile DWORD hold_ms = 0;
    volatile long refused = 0;       // eager checks that could not open the clipboard
    volatile bool listening = false; // told of changes by the format listener, not the chain
    volatile bool swallows = false;  // passes no WM_DRAWCLIPBOARD on, as a faulty member does
    volatile long updates = 0;       // WM_CLIPBOARDUPDATE received
};
// Posted by an eager viewer to itself on each change, as vorlent does.
const UINT WM_EAGER_CHECK = WM_APP + 2;
void eager_check(HWND window, Viewer &viewer);
const int max_viewers = 4;
extern Viewer viewers[max_viewers];

// The window that opens the clipboard when the driver places content.
extern HWND owner_window;

// Viewer I's window, made on the chain thread the first time it is asked for.
HWND viewer_window(int index);
// A window of its own class, registered at the first call for that name,
// with the given procedure; the class belongs to the driver's module.
HWND make_class_window(const wchar_t *class_name, WNDPROC procedure, const wchar_t *title,
                       DWORD style, HWND parent);

// Runs work on the chain thread and returns when it is done. Calls that
// make the platform send to a viewer at once (SetClipboardViewer,
// ChangeClipboardChain) and the changes of a viewer's place in the chain
// that go with them belong there: a notice handled between the call and the
// update of the viewer's follower would go to the old one.
void on_chain_thread(const std::function<void()> &work);
// The chain thread handles no message until wake_event is set or timeout_ms
// has passed, as the main thread does while it hangs.
void hang_chain_thread(DWORD timeout_ms);

// Set by the line "wake" on stdin, which never waits behind a command: it
// ends a "hang".
extern HANDLE wake_event;

// Writes "ok FIELDS" or "fail FIELDS" as one line and flushes it.
void reply(bool ok, const std::string &fields);

// Handles the calling thread's messages for up to wait_ms.
void pump_once(DWORD wait_ms);
// Pumps until done() holds (true) or timeout_ms has passed (false).
bool pump_until(DWORD timeout_ms, const std::function<bool()> &done);

// Text on the command line and in replies: printable ASCII except the
// backslash stands for itself; \\ \r \n \t \s (space) and \uXXXX for the rest.
std::wstring unescape(const std::string &text);
std::string escape(const std::wstring &text);

// Opens the clipboard for window, waiting while another program holds it.
bool open_clipboard(HWND window, DWORD timeout_ms);
// A movable block holding text and its terminator.
HGLOBAL text_block(const std::wstring &text);
// The text of the clipboard in the given format, ended at its first NUL.
bool block_text(UINT format, std::wstring &text, SIZE_T &bytes);
// Places a broken URL as the driver's window, gives vorlent wait_ms to take
// the clipboard, then reads the text back.
enum RepairOutcome { url_unplaced, url_unrepaired, url_repaired, url_wrong };
RepairOutcome place_broken_url(const wchar_t *broken, const wchar_t *repaired, DWORD wait_ms);

void run_command(const std::vector<std::string> &words);

// vorlent's main window, or NULL.
HWND find_vorlent(void);
// Top-level windows of a class, of any process.
std::vector<HWND> top_windows(const wchar_t *class_name, bool visible_only);
DWORD process_of(HWND window);
// Another process's window text, through WM_GETTEXT.
std::wstring window_text(HWND window);

#endif
