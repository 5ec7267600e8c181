// What the parts of the hosted desktop share among themselves: the window
// table, message delivery, the waiting rule and each part's reset.
#ifndef HOSTED_DESKTOP_INTERNAL_H
#define HOSTED_DESKTOP_INTERNAL_H

#include <string>

#include "desktop.h"

namespace hosted {
namespace internal {

// The live or destroyed window of a handle, nullptr for one never made.
WindowInfo *window_record(HWND window);
// The window if it exists and is not destroyed.
WindowInfo *live_window(HWND window);

// Runs a window's procedure for a message and logs it; 0 for no live window.
LRESULT deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam, Via via);
// The platform's own send (chain notices, tray callbacks, menu notices).
LRESULT platform_send(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The next message without waiting: posted ones first, then WM_QUIT when
// a quit is pending, then WM_PAINT for an invalid window, then WM_TIMER for
// a timer that is due. False: nothing.
bool next_message(MSG *message);
// A modal loop's turn: delivers every message there is. False when it met
// WM_QUIT, which it has re-posted; true when the queue is empty.
bool modal_pump();
// What a waiting thread has next: the next untimed step; else, when the
// thread pumps its queue, the clock moves to the earliest timer or timed
// step and that step runs; a thread stuck in a send waits for timed steps
// only. True when a step ran, false when only the clock moved for a timer.
// Throws WouldWaitForever when nothing is left to happen.
bool run_step_or_fail(const char *waiter, bool pumps = true);
// Drops the queued messages of a window that is gone.
void drop_messages_of(HWND window);

// Timers: WM_TIMER for a due timer matching the filter; the earliest due
// time; moving the clock forward (never back); timers of a window that is gone.
bool take_due_timer(HWND window, UINT first, UINT last, MSG *out);
bool next_timer_due(DWORD *due);
void set_clock(DWORD ms);
void drop_timers_of(HWND window);

// Sends to hung windows: delivered now, or kept until the window answers.
LRESULT send_or_keep(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A window is gone: what waited for it is dropped.
void forget_hung(HWND window);

// The next number of the atom table (0 when it is full).
UINT new_atom();

// The shell's taskbar window is made at the reset.
void start_shell_at_reset();

// Cleans the clipboard and the chain of a window being destroyed.
void clipboard_window_destroyed(HWND window);
// The first member of the viewer chain, as the platform keeps it.
HWND &viewer_head();
// Posts WM_CLIPBOARDUPDATE to every format listener; a destroyed window is
// no listener any more.
void notify_listeners();
void listener_window_destroyed(HWND window);
// The mouse pointer, for message records.
POINT cursor_position();

// Text helpers.
std::u16string copy_text(LPCWSTR text); // empty for NULL
bool same_text_nocase(const std::u16string &a, const std::u16string &b);

// Each part forgets its state.
void reset_windows();
void reset_messages();
void reset_clipboard();
void reset_chain();
void reset_listeners();
void reset_tray();
void reset_menus();
void reset_boxes();
void reset_resources();
void reset_timers();
void reset_kernel_objects();
void reset_atoms();
void reset_desktops();

// The name of the desktop the program's thread is on now.
const std::u16string &thread_desktop_name();

} // namespace internal
} // namespace hosted

#endif
