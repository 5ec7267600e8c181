// Test control of the hosted desktop: reset, scripted users and programs,
// and records of what the program asked of the platform.
#ifndef HOSTED_DESKTOP_H
#define HOSTED_DESKTOP_H

#include <stddef.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"

// Everything runs on the one test thread. Windows that stand for other
// programs are ordinary windows created by tests with procedures of their
// own; a message sent to one of them runs its procedure at once, as a send
// between threads does once the other thread answers. Where the desktop can
// depart from Windows on purpose, it does so only when a test turns the
// switch on (see set_synthesized_text and keep_unterminated_text); after
// every reset it behaves as Windows does.

namespace hosted {

// ---- The whole desktop -----------------------------------------------------

// Forgets every window, class, queued message, quit request, clipboard
// content and state, viewer, tray icon, menu, scripted step and answer,
// record and log; restores the icon resources 256 and 257, the cursor at
// (0, 0) and no foreground window; resets the faults and global memory.
void reset_desktop();

// The instance handle of the program's executable (the one with the icon
// resources); pass it to WinMain. LoadIconW from any other instance finds
// no resource.
HINSTANCE program_instance();

// ---- Scripted steps: the world and the user while the thread waits -------

// A step is what other programs or the user do while the thread waits for
// messages. GetMessageW with nothing to deliver, and a message box or menu
// told to wait (see below), run the next step, then look again.
using Step = std::function<void()>;

// Appends a step; `what` names it in diagnostics. Calls a step makes itself
// count no fault (they stand for other programs); the program's calls that
// follow from it, inside any window procedure, count as usual. A step that
// stands for the program (a second start, say) can count its calls with a
// hosted::CountedCalls of its own.
void add_step(const std::string &what, Step step);
// Appends a step that happens at `at_ms` on the test clock (see below):
// when the thread waits with nothing to do and no untimed step is left, the
// clock moves on to the earliest timed step or timer, whichever comes first.
// Timed steps run in the order of their times, and among equal times in the
// order they were added.
void add_step_at(DWORD at_ms, const std::string &what, Step step);
// Steps not yet run, timed ones included.
size_t steps_left();
// Names of the steps run since the reset, in order.
const std::vector<std::string> &steps_run();

// Thrown (after a line on stderr) when the thread would wait with nothing
// left to happen: GetMessageW with an empty queue and no step left
// ("hosted: GetMessageW would wait forever"), a box or menu told to wait
// for more steps than there are, a loop taking GetMessageW's -1 over and over
// (10,000 times in a row), or WM_PAINT that nobody validates (10,000 times).
// It unwinds through the program, so GoogleTest reports the test as failed.
struct WouldWaitForever : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown (after a line on stderr) when window procedures are nested 200
// deep: a message goes round in circles, as when a window is its own
// successor in the viewer chain. On Windows the stack would overflow.
struct NestedTooDeep : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- The test clock and timers ------------------------------------------------

// Milliseconds since the reset. It never moves by itself: only a wait does
// (for a timer, a timed step, or a send to a hung window that times out),
// or advance_clock. GetTickCount and GetTickCount64 read it.
DWORD clock_ms();
// Moves the clock on; timers that fall due come with the next look at the queue.
void advance_clock(DWORD ms);

struct TimerInfo {
    HWND window;
    UINT_PTR id;
    UINT interval; // as SetTimer was given it, raised to USER_TIMER_MINIMUM
    DWORD due;     // the clock time at which WM_TIMER is next made
};
// The live timers, in the order they were set.
std::vector<TimerInfo> timers();
// How many times SetTimer succeeded since the reset.
size_t timers_set();

// ---- Windows, classes and the queue ---------------------------------------

struct WindowInfo {
    HWND handle;
    std::u16string class_name;
    std::u16string title;
    WNDPROC proc;
    DWORD style;
    DWORD ex_style;
    HINSTANCE instance;
    RECT rect;              // screen coordinates
    bool visible;           // WS_VISIBLE at creation, or set_window_visible()
    bool needs_paint;       // invalidated and not yet validated
    bool destroyed;         // WM_DESTROY and WM_NCDESTROY have been sent
    std::u16string desktop; // the thread's desktop when it was made
    bool shell;             // made by the shell's process (the taskbar), not the test program's
};

// A registered class, as RegisterClassW was given it.
struct ClassInfo {
    WNDCLASSW fields;          // lpszClassName and lpszMenuName as given
    std::u16string name;       // lpszClassName copied
    int registrations_refused; // later RegisterClassW of the same name
};

// Registers `class_name` if needed and creates a top-level window of it for
// another program, with `proc` (NULL: a procedure that passes everything to
// DefWindowProcW). Such classes belong to another module than the program's.
// When the class already exists, the window is given `proc` right after its
// creation messages went to the class's procedure. Counts no fault. NULL
// when creation was refused by the procedure.
HWND create_foreign_window(const std::u16string &class_name, const std::u16string &title,
                           WNDPROC proc = NULL);
// The taskbar: a foreign window of class "Shell_TrayWnd" with this rectangle.
HWND create_taskbar(RECT rect);
// Info on a window, destroyed ones included; nullopt for a handle never made.
std::optional<WindowInfo> window_info(HWND window);
// A window that exists and is not destroyed.
bool is_window(HWND window);
// Live top-level windows, oldest first.
std::vector<HWND> windows();
// The class registered under `name`: the program's (registered with
// program_instance()) if any, else another program's; nullopt for none.
// Classes belong to their module: another program's class of the same name
// does not stop RegisterClassW.
std::optional<ClassInfo> class_info(const std::u16string &name);
// Sets a window's rectangle (what GetWindowRect reports). False: no window.
bool set_window_rect(HWND window, RECT rect);
// Shows or hides a window (no messages are sent). False: no window.
bool set_window_visible(HWND window, bool visible);
// DestroyWindow as another program would call it for its own window:
// WM_DESTROY, then WM_NCDESTROY; the window leaves the clipboard (opener,
// owner, viewer head) as on Windows; its queued messages are dropped.
bool destroy_window(HWND window);
// Invalidates a window: WM_PAINT comes when the queue holds nothing else
// (even for a hidden window, unlike Windows), until BeginPaint validates it.
bool invalidate_window(HWND window);
// The window SetForegroundWindow last made foreground, NULL for none.
HWND foreground_window();

// A foreign window whose program stops answering (hung) or answers again.
// While hung, messages sent to it wait: SendMessageW returns only once it
// answers (the steps run meanwhile, the waiting thread handling what is sent
// to it, not what is posted); SendMessageTimeoutW gives 0 with ERROR_TIMEOUT
// after its timeout (the clock moves on by it), or at once with
// SMTO_ABORTIFHUNG once the window has not answered for 5 s; either way the
// window never sees that message, as on Windows and Wine. Messages that do
// not wait for an answer (SendNotifyMessageW, the platform's own notices)
// are handled, in order, when the window answers again, which delivers them
// at once.
void set_window_hung(HWND window, bool hung);
bool window_hung(HWND window);
// Messages sent to a hung window still waiting to be handled.
size_t messages_waiting_for(HWND window);

// Messages waiting in the thread's queue, oldest first (WM_QUIT not among
// them: it is made when the queue is empty, after every posted message).
std::vector<MSG> queued_messages();
// PostQuitMessage was called and GetMessageW has not yet produced WM_QUIT.
bool quit_pending();
// The exit code given to the last PostQuitMessage.
int quit_code();

// ---- Records of messages and of DefWindowProcW ------------------------------

enum class Via {
    Created,    // sent by CreateWindowExW during creation
    Sent,       // SendMessageW, or the platform's own send (chain, tray, menu)
    Posted,     // PostMessageW put it in the queue (not yet delivered)
    Dispatched, // DispatchMessageW delivered a posted or generated message
};

struct MessageRecord {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    Via via;
    int depth; // window procedures running when it happened (0: none)
};

// Every message posted to or delivered to a window procedure, in order.
const std::vector<MessageRecord> &message_log();
// The same, for one window only.
std::vector<MessageRecord> messages_of(HWND window);
// Forgets the message log.
void clear_message_log();

struct DefWindowProcCall {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result;
};
// Every call of DefWindowProcW, in order.
const std::vector<DefWindowProcCall> &def_window_proc_calls();
// Calls of DefWindowProcW for one window.
std::vector<DefWindowProcCall> def_window_proc_calls_of(HWND window);

// ---- Registered messages and formats, kernel objects ---------------------------

// The number RegisterWindowMessageW and RegisterClipboardFormatW give for
// `name` (one table for both, names compared without case, from 0xC000 up);
// 0 when nobody registered it.
UINT registered_number(const std::u16string &name);
// A named mutex exists (some handle to it is open).
bool mutex_exists(const std::u16string &name);
// Handles of mutexes open, of any program.
size_t open_mutex_handles();
// The program's process ends: the handles it left open are closed, as the
// system does. Handles opened inside steps (other programs) stay open.
void program_process_ended();
// Another program opens a named mutex and keeps it open.
void foreign_create_mutex(const std::u16string &name);

// ---- The shell and the session -------------------------------------------------

// The shell runs from the reset on: a taskbar window "Shell_TrayWnd" at the
// bottom of a 1024x768 screen, and a notification area.
// It ends (a crash, say): the taskbar window is destroyed and every icon is
// forgotten; Shell_NotifyIconW fails until it starts again.
void shell_exits();
// It starts: the taskbar window is made again, and the registered message
// "TaskbarCreated" is sent to every top-level window.
void shell_starts();
// Both, as when Explorer is restarted.
void shell_restarts();
bool shell_running();
// The taskbar window while the shell runs, else NULL. It belongs to the
// shell's process and thread (GetWindowThreadProcessId); every other window,
// those standing for other programs included, to the one test process.
HWND taskbar_window();

// The session ends: WM_QUERYENDSESSION(0, flags) is sent to every top-level
// window; when all answer nonzero, WM_ENDSESSION(TRUE, flags) follows, and
// true is returned; otherwise WM_ENDSESSION(FALSE, flags) and false.
bool end_session(LPARAM flags);

// Thrown by terminate_program(): the program's process is ended from
// outside. Its windows are gone without a message (a viewer-chain head among
// them leaves the chain without a head), its handles are closed; it unwinds
// through the program, so the test catches it around run_program().
struct ProgramTerminated : std::runtime_error {
    ProgramTerminated() : std::runtime_error("hosted: the program's process was ended") {}
};
[[noreturn]] void terminate_program();

// ---- Desktops and the message filter ---------------------------------------

// The program's thread is on the desktop "Default" from the reset on. This
// moves it (and the windows it makes from then on) to the desktop `name`,
// made if needed, as a desktop switcher starts a program there. FindWindowW
// sees only the windows of the thread's desktop; everything else (the
// clipboard, the shell, broadcasts) stays shared, as the window station's.
void switch_thread_desktop(const std::u16string &name);
std::u16string thread_desktop();
// ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW) is in force.
bool message_allowed_through_filter(HWND window, UINT message);

// ---- Message boxes ---------------------------------------------------------

struct BoxRecord {
    HWND owner;
    std::u16string text;
    std::u16string caption; // "Error" when MessageBoxW was given none, as Windows shows
    UINT style;
    int result;         // what MessageBoxW returned
    bool ended_by_quit; // WM_QUIT ended it (re-posted, result 0)
};

// The answer to the next box not yet answered: its loop delivers posted
// messages, runs `steps_before` steps, each once the queue is empty, then
// the user presses `button`. With no answer scripted: IDOK once the posted
// messages waiting are delivered, no step run.
void answer_next_box(int button, int steps_before = 0);
// Every box shown, in order (a box is recorded when it opens).
const std::vector<BoxRecord> &message_boxes();

// ---- Popup menus -----------------------------------------------------------

struct MenuItem {
    std::u16string text;
    UINT_PTR id;
    UINT flags; // as appended, with the check mark kept current
};

struct PopupRecord {
    HMENU menu;
    UINT flags;
    int x;
    int y;
    HWND owner;
    bool has_params;  // a TPMPARAMS was given
    UINT params_size; // its cbSize
    RECT exclude;     // its rcExclude (all zero without params)
    HWND foreground;  // the foreground window when the call was made
    UINT picked;      // the command chosen, 0 when dismissed or refused
    bool ended_by_quit;
    BOOL result;
};

// The answer to the next popup menu: its loop delivers posted messages,
// runs `steps_before` steps, then the user picks the item with command
// `command` (0 dismisses; an id the menu lacks throws std::logic_error).
// The pick arrives as WM_COMMAND(command, 0) posted to the owner after the
// menu closed. With no answer scripted the menu is dismissed.
void answer_next_popup(UINT command, int steps_before = 0);
// Every TrackPopupMenuEx call, in order. While the menu is open the owner
// is sent WM_ENTERMENULOOP, WM_INITMENUPOPUP and, on closing,
// WM_EXITMENULOOP, as Windows does.
const std::vector<PopupRecord> &popup_calls();
// The items of a menu, top to bottom; empty for a handle that is no menu.
std::vector<MenuItem> menu_items(HMENU menu);
// A menu made by CreatePopupMenu since the reset.
bool is_menu(HMENU menu);
// How many menus CreatePopupMenu has made since the reset.
size_t menus_created();

// ---- Notification area -------------------------------------------------------

struct TrayIcon {
    HWND window;
    UINT id;
    UINT flags; // every NIF_ flag given so far
    UINT callback_message;
    HICON icon;
    std::u16string tip;
};

struct NotifyCall {
    DWORD message; // NIM_ADD, NIM_MODIFY, NIM_DELETE
    DWORD cb_size;
    bool cb_size_known; // one of the record's published sizes (V1 to current)
    HWND window;
    UINT id;
    UINT flags;
    UINT callback_message;
    HICON icon;
    std::u16string tip;
    BOOL result;
};

// The icons in the notification area, in the order they were added.
std::vector<TrayIcon> tray_icons();
// The icon of (window, id), nullopt when there is none.
std::optional<TrayIcon> tray_icon(HWND window, UINT id);
// Every Shell_NotifyIconW call, in order.
const std::vector<NotifyCall> &notify_calls();
// The shell reports one mouse message on the icon: sends its callback
// message with wParam = id and lParam = `mouse_message`. False when there
// is no such icon or it has no callback message.
bool mouse_on_icon(HWND window, UINT id, UINT mouse_message);
// The user clicks the icon: WM_LBUTTONDOWN, WM_LBUTTONUP.
bool user_clicks_icon(HWND window, UINT id);
// The user double-clicks it: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
// WM_LBUTTONUP.
bool user_double_clicks_icon(HWND window, UINT id);
// The user clicks it with the right button: WM_RBUTTONDOWN, WM_RBUTTONUP.
bool user_right_clicks_icon(HWND window, UINT id);

// ---- Clipboard ---------------------------------------------------------------

// One format of a copy: its number and the bytes of its block. `unrendered`
// offers the format with no block (delayed rendering): GetClipboardData then
// sends WM_RENDERFORMAT to the owner and gives NULL unless the owner sets it.
struct ClipFormat {
    UINT format;
    std::vector<unsigned char> bytes;
    bool unrendered = false;
};
// CF_UNICODETEXT holding `text` and its terminator.
ClipFormat unicode_text(const std::u16string &text);
// CF_UNICODETEXT holding exactly these units, with no terminator added.
ClipFormat unicode_units(const std::u16string &units);
// Any format (a private one, say) holding these bytes.
ClipFormat raw_format(UINT format, const std::string &bytes);

// Another program copies: OpenClipboard(opener) (NULL: no window),
// EmptyClipboard, SetClipboardData for each format, CloseClipboard, which
// announces the change to the chain. Counts no fault. False when the
// clipboard is held open by another window (nothing changes then).
bool foreign_copy(HWND opener, const std::vector<ClipFormat> &formats);
// The same with CF_UNICODETEXT `text` as the only format.
bool foreign_copy_text(HWND opener, const std::u16string &text);
// Another program opens the clipboard as `window` and holds it open.
bool foreign_open_clipboard(HWND window);
// It closes it again (CloseClipboard, announcing any change).
bool foreign_close_clipboard();

// The formats offered, in the order they were set.
std::vector<UINT> clipboard_formats();
// The block of a format (NULL for none or unrendered); the clipboard's own.
HGLOBAL clipboard_block(UINT format);
// The bytes of a format's block, nullopt when not offered or unrendered.
std::optional<std::vector<unsigned char>> clipboard_bytes(UINT format);
// CF_UNICODETEXT up to its first NUL (or the end of the block).
std::optional<std::u16string> clipboard_text();
// CloseClipboard of a change adds the text formats Windows synthesizes:
// CF_LOCALE (1033), then whichever of CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT is
// missing, converted on GetClipboardData through Windows-1252 (CF_TEXT) and
// code page 437 (CF_OEMTEXT), '?' for a unit they lack (Windows gives a
// similar character where it has one). On after every reset; off, a format
// is offered only when someone set it.
void set_synthesized_text(bool on);
// SetClipboardData makes the last unit of a text block NUL, as Windows does
// (the last two bytes of CF_UNICODETEXT, the last byte of CF_TEXT and
// CF_OEMTEXT), in the caller's block. Turned on, this keeps the block as
// given, so that a reader meets text with no terminator in its block. Off
// after every reset.
void keep_unterminated_text(bool on);
// Whether a format on offer was synthesized rather than set.
bool clipboard_format_synthesized(UINT format);
// The owner: the window that last emptied the clipboard, NULL for none.
HWND clipboard_owner();
// Whether the clipboard is open, and the window that opened it (may be NULL).
bool clipboard_is_open();
HWND clipboard_opener();
// GetClipboardSequenceNumber: one more for every EmptyClipboard and every
// SetClipboardData that took a block.
DWORD clipboard_sequence();
// Clipboard format listeners (AddClipboardFormatListener), in the order
// they were added. Each announced change posts WM_CLIPBOARDUPDATE(0, 0) to
// every one, before the chain's head is sent its notice; a destroyed window
// stops being one.
std::vector<HWND> clipboard_listeners();
// How many changes CloseClipboard has announced to the chain.
size_t clipboard_changes_announced();
// How many times OpenClipboard succeeded, and for one window.
size_t clipboard_opens();
size_t clipboard_opens_by(HWND window);

// ---- Clipboard viewer chain --------------------------------------------------

// The first member of the chain, the only one the platform knows; NULL when
// the chain is empty. As on Wine: SetClipboardViewer sends WM_DRAWCLIPBOARD
// to the new head before it returns; ChangeClipboardChain for the head makes
// its follower the head without a message, for any other window it sends
// WM_CHANGECBCHAIN(removed, follower) to the head, and it fails for a
// destroyed window or follower; every announced change sends the head
// WM_DRAWCLIPBOARD(owner, 0); a destroyed head leaves the chain empty.
HWND clipboard_viewer();

// Ready-made foreign chain members. Each keeps its own successor, like a
// well-behaved viewer, except as its behaviour says.
enum class ViewerBehaviour {
    Forwards,        // passes both notifications on
    Forgets,         // swallows WM_DRAWCLIPBOARD (passes WM_CHANGECBCHAIN on)
    LeavesInForward, // on the first WM_DRAWCLIPBOARD it has to pass on, it leaves the chain
                     // (ChangeClipboardChain) and then passes that one on
    ForwardsLater,   // passes WM_DRAWCLIPBOARD on from its queue: it posts itself a message
                     // and sends the notice on when that is dispatched
};
// Creates a member window (not yet in the chain).
HWND create_foreign_viewer(ViewerBehaviour behaviour);
// It joins: SetClipboardViewer, keeping the result as its successor.
void foreign_viewer_join(HWND viewer);
// It leaves: ChangeClipboardChain(itself, its successor).
void foreign_viewer_leave(HWND viewer);
// Its successor as it knows it.
HWND foreign_viewer_next(HWND viewer);
// WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN it has received (the WM_DRAWCLIPBOARD
// that SetClipboardViewer sends when it joins included).
int foreign_viewer_draws(HWND viewer);
int foreign_viewer_chain_notices(HWND viewer);

// ---- Resources, cursor, stock objects ----------------------------------------

// Removes or restores an icon resource of the program's executable.
void remove_icon_resource(WORD id);
void add_icon_resource(WORD id);
// The shared icon LoadIconW gives for a resource id (NULL when missing).
HICON icon_of_resource(WORD id);
// The cursor LoadCursorW(NULL, IDC_ARROW) gives.
HCURSOR arrow_cursor();
// The object GetStockObject(i) gives; NULL for an unknown index.
HGDIOBJ stock_object(int i);
// Moves the mouse pointer (screen coordinates).
void set_cursor_pos(POINT point);

} // namespace hosted

#endif
