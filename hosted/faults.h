// Fault injection for the hosted platform: any call that can fail on Windows
// can be made to fail here on demand, counted per call.
#ifndef HOSTED_FAULTS_H
#define HOSTED_FAULTS_H

#include <functional>

namespace hosted {

enum class Call {
    GlobalAlloc,
    GlobalLock,
    GetStringTypeW,
    RegisterClassW,
    CreateWindowExW,
    NotifyIconAdd,    // Shell_NotifyIconW(NIM_ADD)
    NotifyIconModify, // Shell_NotifyIconW(NIM_MODIFY)
    CreatePopupMenu,
    AppendMenuW,
    CheckMenuItem,
    OpenClipboard,
    GetClipboardData,
    IsClipboardFormatAvailable, // fails with FALSE, as for a format not offered
    EmptyClipboard,             // fails with FALSE, the content left as it was
    SetClipboardData,
    GetCursorPos,
    GetMessageW, // fails with -1
    SetTimer,
    CreateMutexW,
    RegisterClipboardFormatW,
    RegisterWindowMessageW,
    ChangeClipboardChain,
    GetThreadDesktop,
    GetUserObjectInformationW,
    ChangeWindowMessageFilterEx,
    SetClipboardViewer, // fails with NULL, as for an empty chain
    Count
};

const char *call_name(Call call);

// Makes the nth call of `call` from now on fail (1 = the next one); with
// `and_after`, every later call fails too.
void fail_call(Call call, int nth = 1, bool and_after = false);

// Runs `what` once, when the program next makes `call`, before the call is
// carried out: another program acting at that very moment (a second start
// between the first one's window test and its window, say).
void before_call(Call call, std::function<void()> what);

// Forgets every planned fault and hook and resets the counters.
void reset_faults();

// How many times `call` was made since the last reset_faults().
int calls_made(Call call);

// How many planned faults have fired since the last reset_faults().
int faults_fired();

// For the platform's own implementation: counts the call and says whether
// it is to fail.
bool call_fails(Call call);

// Whether calls are counted now: false inside an UncountedCalls scope, where
// the desktop acts for other programs.
bool counting_calls();

// While one of these lives, call_fails() neither counts nor fails: what the
// desktop does for other programs and for tests leaves the program's planned
// faults untouched.
struct UncountedCalls {
    UncountedCalls();
    ~UncountedCalls();
    UncountedCalls(const UncountedCalls &) = delete;
    UncountedCalls &operator=(const UncountedCalls &) = delete;
};

// Counts again inside an UncountedCalls scope, while one of these lives: the
// desktop wraps every call of a window procedure in one, so the program's
// own calls count even when the desktop's work leads into them.
struct CountedCalls {
    CountedCalls();
    ~CountedCalls();
    CountedCalls(const CountedCalls &) = delete;
    CountedCalls &operator=(const CountedCalls &) = delete;

  private:
    int saved;
};

} // namespace hosted

#endif
