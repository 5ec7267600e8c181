// What the parts of the program share: the process-wide state, the private
// messages and ids, and the operations called from one file in another.
#ifndef VORLENT_APP_H
#define VORLENT_APP_H

#include "platform.h"
#include "resource.h"

// Private messages of the main window.
#define WM_TRAY_CALLBACK 0x1400   // mouse events on the tray icon
#define WM_CLIPBOARD_CHECK 0x1401 // deferred look at the clipboard after a change

// The main window's timers: another try at a check that found the
// clipboard held open by another program; another try at adding the tray
// icon that a shell not yet ready refused at start; the wait for a chain
// notice of a change the format listener heard of.
#define CLIPBOARD_RETRY_TIMER 1
#define TRAY_RETRY_TIMER 2
#define CHAIN_WATCHDOG_TIMER 3

// Commands of the tray menu.
#define IDM_QUIT 0x100
#define IDM_CONNECT 0x101

// Process-wide state; each lives as long as the process.
extern HINSTANCE main_instance;
extern HICON icon_connected;
extern HICON icon_disconnected;
extern HMENU tray_menu;  // its "&Connect" check mark is the watching switch
extern HWND next_viewer; // our successor in the clipboard viewer chain, or NULL
extern PAINTSTRUCT paint_info;
extern int window_set_up; // 1 from a successful set-up to the teardown: running normally

// Each part's own state back to that of a new process, for a host that runs
// the program more than once in one process (the hosted tests).
void reset_clipboard_rewrite(void);
void reset_viewer_chain(void);
void reset_chain_watchdog(void);
void reset_tray_icon(void);

// Clipboard rewrite: examines the clipboard and replaces URL text that needs
// repair. Always 0, the result of WM_CLIPBOARD_CHECK. When the clipboard is
// held open while the watching is on, the check is tried again from the
// retry timer a few times; a WM_TIMER when no retry waits does nothing.
LRESULT process_clipboard(HWND window);
LRESULT retry_clipboard(HWND window);
// A retry looks at whatever is on the clipboard when it runs; once the
// watching stops, no retry may run.
void stop_retrying_clipboard(HWND window);
// Looks up the formats by which a copying program asks clipboard readers to
// leave its content alone; called once at start.
void register_privacy_formats(void);

// The memory of the last replacement, which decides the change after it:
// the text that was replaced, coming back within a few seconds, is left as
// it is. A change notice is heard there first, then handled by the chain
// (on_draw_clipboard): the first change of another program after a
// replacement is the one that decides. Returns 0.
LRESULT hear_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam);
// The replacement no longer matters: another change came, or the watching
// stopped; also the state of a new process.
void forget_repair(void);

// Viewer chain membership and its two notifications; each case returns 0.
// next_viewer is the successor the chain knows; beside it the membership
// keeps its own record (the change it passes on, a member cut off behind
// it), which only viewer_chain.cpp changes. reset_viewer_chain clears both.
void join_viewer_chain(HWND window);
void leave_viewer_chain(HWND window);
LRESULT on_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT on_change_cb_chain(HWND window, WPARAM wparam, LPARAM lparam);
// The chain no longer brings us the change with this sequence number: back
// at the head when the head is gone or is our own successor, keeping our
// successor; else the change is checked and passed on from here.
void heal_viewer_chain(HWND window, DWORD sequence);
// The deferred check: posted by us, counted until handled. Switched off, a
// check that we did not post examines nothing. Returns 0.
void post_clipboard_check(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT on_clipboard_check(HWND window);

// The watchdog beside the chain: while we are in it we are also a clipboard
// format listener, which hears of every change from the platform itself. A
// change that no chain notice brought in time means the chain no longer
// reaches us. Each message case returns 0.
void start_chain_watchdog(HWND window);
void stop_chain_watchdog(HWND window);
void note_chain_notice(HWND window);
// 0 when the chain in front of us is known broken: the head is gone, or a
// change came that no chain notice brought (or has not brought yet).
int chain_reaches_us(HWND window);
LRESULT on_clipboard_update(HWND window);
LRESULT on_chain_watchdog(HWND window);

// Tray icon: 0 when the platform took it, 1 after telling the user it did not.
// With no shell yet (no taskbar window), a refused add is not reported: the
// icon is added when the shell announces itself. A shell that has its
// taskbar but refuses the add is asked again from the retry timer for a few
// seconds; the add counts as taken meanwhile.
int set_tray_icon(HWND window, HICON icon, int modify);
void remove_tray_icon(HWND window);
// The retry timer's turn: 0 while the icon is in or may still come; 1 when
// the shell still refuses it at the end, after the box: the program ends.
int retry_tray_icon(HWND window, HICON icon);
void stop_retrying_tray_icon(HWND window);
// The shell's restart: it broadcasts a message registered by name, once at
// start, and has forgotten every icon then. Heard from a less trusted shell
// too when this program runs elevated. On it the icon comes back, with no
// box, once the window is set up and until its teardown; so also when the
// shell announces itself while a refused add waits. Returns 0.
void register_taskbar_created(void);
void hear_taskbar_created(HWND window);
int is_taskbar_created(UINT message);
LRESULT on_taskbar_created(HWND window);

// Tray menu and the connect switch.
int create_tray_menu(void);
LRESULT on_tray_callback(HWND window, WPARAM wparam, LPARAM lparam);
void toggle_connect(HWND window);
// 1 while the "&Connect" item is checked; 0 when it is not, or there is no menu.
int watching(void);
// The picture of the present state of the switch.
HICON present_tray_picture(void);

// Start-up.
int already_running(void);
int register_main_class(void);

// The main window.
LRESULT CALLBACK main_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int on_create(HWND window);
void on_teardown(HWND window);

#endif
