// Shared parts of the e2e driver: its windows, the message pump that keeps
// them answering while a command waits, the reply line and the text codec.
#ifndef VORLENT_E2E_DRIVER_H
#define VORLENT_E2E_DRIVER_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A window of ours in the clipboard viewer chain.
struct Viewer {
    HWND window = NULL;
    HWND next = NULL;
    bool joined = false;
    long draws = 0;   // WM_DRAWCLIPBOARD received
    long changes = 0; // WM_CHANGECBCHAIN received
    int eager = 0;    // 1: reads the clipboard after each change, 2: also rewrites it,
                      // 3: reads every format and keeps the clipboard open hold_ms, as a
                      // clipboard history does while it stores the item
    long eager_checks = 0;
    DWORD hold_ms = 0;
    long refused = 0;       // eager checks that could not open the clipboard
    bool listening = false; // told of changes by the format listener, not the chain
    bool swallows = false;  // passes no WM_DRAWCLIPBOARD on, as a faulty member does
    long updates = 0;       // WM_CLIPBOARDUPDATE received
};
// Posted by an eager viewer to itself on each change, as vorlent does.
const UINT WM_EAGER_CHECK = WM_APP + 2;
void eager_check(HWND window, Viewer &viewer);
const int max_viewers = 4;
extern Viewer viewers[max_viewers];

// The window that opens the clipboard when the driver places content.
extern HWND owner_window;

HWND viewer_window(int index);

// Set by the line "wake" on stdin, which never waits behind a command: it
// ends a "hang".
extern HANDLE wake_event;

// Writes "ok FIELDS" or "fail FIELDS" as one line and flushes it.
void reply(bool ok, const std::string &fields);

// Handles the driver's windows' messages for up to wait_ms.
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
