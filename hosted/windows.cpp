// Window classes and top-level windows: registration, creation with its
// messages, DefWindowProcW, lookup, rectangles, painting and destruction.
#include <stdio.h>
#include <string.h>

#include <map>
#include <vector>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

// The layouts CreateWindowExW hands to WM_NCCREATE and WM_CREATE and
// WM_GETMINMAXINFO, as the platform defines them.
struct CreateStructW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct MinMaxInfo {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

const int default_x = 64, default_y = 64, default_cx = 320, default_cy = 240;

struct Class {
    ClassInfo info;
    ATOM atom;
};

std::vector<Class> classes;
std::map<HWND, WindowInfo> window_table;
std::vector<HWND> creation_order;
uintptr_t next_window = 0x20000; // never reset: a stale handle stays unknown
HWND foreground = NULL;
int paint_dc = 0x4D00;

// Classes belong to the module that registered them: another program's
// class of the same name is another class.
Class *find_class(LPCWSTR name, HINSTANCE instance) {
    if (name == NULL)
        return nullptr;
    bool by_atom = reinterpret_cast<uintptr_t>(name) < 0x10000;
    std::u16string wanted = by_atom ? std::u16string() : internal::copy_text(name);
    for (Class &c : classes) {
        if (c.info.fields.hInstance != instance)
            continue;
        if (by_atom ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                    : internal::same_text_nocase(c.info.name, wanted))
            return &c;
    }
    return nullptr;
}

// Windows of other programs come from a module of their own.
HINSTANCE foreign_instance() {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000));
}

LRESULT CALLBACK foreign_default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

std::vector<DefWindowProcCall> def_calls;

} // namespace

namespace internal {

WindowInfo *window_record(HWND window) {
    auto it = window_table.find(window);
    return it == window_table.end() ? nullptr : &it->second;
}

WindowInfo *live_window(HWND window) {
    WindowInfo *info = window_record(window);
    return info != nullptr && !info->destroyed ? info : nullptr;
}

std::u16string copy_text(LPCWSTR text) {
    return text == NULL ? std::u16string() : std::u16string(text);
}

bool same_text_nocase(const std::u16string &a, const std::u16string &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

void reset_windows() {
    classes.clear();
    window_table.clear();
    creation_order.clear();
    foreground = NULL;
    def_calls.clear();
}

} // namespace internal

using namespace internal;

std::optional<WindowInfo> window_info(HWND window) {
    WindowInfo *info = window_record(window);
    if (info == nullptr)
        return std::nullopt;
    return *info;
}

bool is_window(HWND window) {
    return live_window(window) != nullptr;
}

std::vector<HWND> windows() {
    std::vector<HWND> live;
    for (HWND window : creation_order) {
        if (is_window(window))
            live.push_back(window);
    }
    return live;
}

std::optional<ClassInfo> class_info(const std::u16string &name) {
    Class *c = find_class(name.c_str(), program_instance());
    if (c == nullptr)
        c = find_class(name.c_str(), foreign_instance());
    if (c == nullptr)
        return std::nullopt;
    return c->info;
}

bool set_window_rect(HWND window, RECT rect) {
    WindowInfo *info = live_window(window);
    if (info == nullptr)
        return false;
    info->rect = rect;
    return true;
}

bool set_window_visible(HWND window, bool visible) {
    WindowInfo *info = live_window(window);
    if (info == nullptr)
        return false;
    info->visible = visible;
    return true;
}

// What goes with a window once it is destroyed: its queue, its timers, what
// waited for it to answer, and its place on the clipboard.
static void window_gone(HWND window) {
    WindowInfo *info = window_record(window);
    info->destroyed = true;
    info->visible = false;
    if (foreground == window)
        foreground = NULL;
    drop_messages_of(window);
    drop_timers_of(window);
    forget_hung(window);
    clipboard_window_destroyed(window);
}

bool destroy_window(HWND window) {
    WindowInfo *info = live_window(window);
    if (info == nullptr)
        return false;
    deliver(window, WM_DESTROY, 0, 0, Via::Sent);
    deliver(window, WM_NCDESTROY, 0, 0, Via::Sent);
    window_gone(window);
    return true;
}

void terminate_program() {
    // The system takes the windows down itself: no message reaches them.
    for (HWND window : windows()) {
        WindowInfo *info = window_record(window);
        if (info->instance == program_instance())
            window_gone(window);
    }
    program_process_ended();
    fprintf(stderr, "hosted: the program's process is ended from outside\n");
    throw ProgramTerminated();
}

bool invalidate_window(HWND window) {
    WindowInfo *info = live_window(window);
    if (info == nullptr)
        return false;
    info->needs_paint = true;
    return true;
}

HWND foreground_window() {
    return foreground;
}

HWND create_foreign_window(const std::u16string &class_name, const std::u16string &title,
                           WNDPROC proc) {
    UncountedCalls uncounted;
    if (find_class(class_name.c_str(), foreign_instance()) == nullptr) {
        WNDCLASSW wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = proc != NULL ? proc : foreign_default_proc;
        wc.hInstance = foreign_instance();
        wc.lpszClassName = class_name.c_str();
        if (RegisterClassW(&wc) == 0)
            return NULL;
    }
    HWND window = CreateWindowExW(0, class_name.c_str(), title.c_str(), 0, 0, 0, 100, 100, NULL,
                                  NULL, foreign_instance(), NULL);
    // A class shared by several foreign windows: later ones are subclassed
    // at once, as a program would with SetWindowLongPtrW.
    if (window != NULL && proc != NULL)
        window_record(window)->proc = proc;
    return window;
}

HWND create_taskbar(RECT rect) {
    if (taskbar_window() == NULL)
        shell_starts();
    HWND taskbar = taskbar_window();
    set_window_rect(taskbar, rect);
    return taskbar;
}

const std::vector<DefWindowProcCall> &def_window_proc_calls() {
    return def_calls;
}

std::vector<DefWindowProcCall> def_window_proc_calls_of(HWND window) {
    std::vector<DefWindowProcCall> of;
    for (const DefWindowProcCall &call : def_calls) {
        if (call.window == window)
            of.push_back(call);
    }
    return of;
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

ATOM WINAPI RegisterClassW(const WNDCLASSW *lpWndClass) {
    if (call_fails(Call::RegisterClassW))
        return 0;
    if (lpWndClass == NULL || lpWndClass->lpszClassName == NULL || lpWndClass->lpfnWndProc == NULL)
        return 0;
    if (Class *existing = find_class(lpWndClass->lpszClassName, lpWndClass->hInstance)) {
        ++existing->info.registrations_refused; // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    Class c;
    c.info.fields = *lpWndClass;
    c.info.name = copy_text(lpWndClass->lpszClassName);
    c.info.registrations_refused = 0;
    c.atom = static_cast<ATOM>(new_atom());
    classes.push_back(c);
    return c.atom;
}

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    if (call_fails(Call::CreateWindowExW))
        return NULL;
    Class *c = find_class(lpClassName, hInstance);
    if (c == nullptr)
        return NULL; // ERROR_CANNOT_FIND_WND_CLASS
    if (hWndParent != NULL && live_window(hWndParent) == nullptr)
        return NULL;

    if (X == CW_USEDEFAULT) {
        X = default_x;
        Y = default_y;
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = default_cx;
        nHeight = default_cy;
    }
    next_window += 4;
    HWND window = reinterpret_cast<HWND>(next_window);
    WindowInfo info;
    info.handle = window;
    info.class_name = c->info.name;
    info.title = copy_text(lpWindowName);
    info.proc = c->info.fields.lpfnWndProc;
    info.style = dwStyle;
    info.ex_style = dwExStyle;
    info.instance = hInstance;
    info.rect = RECT{X, Y, X + nWidth, Y + nHeight};
    info.visible = false;
    info.needs_paint = false;
    info.destroyed = false;
    info.desktop = thread_desktop_name();
    info.shell = false;
    window_table[window] = info;
    creation_order.push_back(window);

    CreateStructW create;
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = hMenu;
    create.hwndParent = hWndParent;
    create.cy = nHeight;
    create.cx = nWidth;
    create.y = Y;
    create.x = X;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpWindowName;
    create.lpszClass = lpClassName;
    create.dwExStyle = dwExStyle;
    LPARAM create_param = reinterpret_cast<LPARAM>(&create);

    // Sizable or overlapped top-level windows are asked for their limits first.
    if ((dwStyle & WS_THICKFRAME) || !(dwStyle & (WS_POPUP | WS_CHILD))) {
        MinMaxInfo limits;
        memset(&limits, 0, sizeof limits);
        deliver(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), Via::Created);
    }
    if (!deliver(window, WM_NCCREATE, 0, create_param, Via::Created)) {
        deliver(window, WM_NCDESTROY, 0, 0, Via::Created);
        window_record(window)->destroyed = true;
        return NULL;
    }
    RECT client = window_record(window)->rect;
    deliver(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client), Via::Created);
    if (deliver(window, WM_CREATE, 0, create_param, Via::Created) == -1) {
        destroy_window(window);
        return NULL;
    }
    WindowInfo *created = live_window(window);
    if (created == nullptr)
        return NULL; // destroyed during its own creation
    if (!(dwStyle & WS_VISIBLE))
        return window; // a hidden window hears of its size and place when first shown
    RECT r = created->rect;
    deliver(
        window, WM_SIZE, 0,
        static_cast<LPARAM>(((r.bottom - r.top) & 0xFFFF) << 16 | ((r.right - r.left) & 0xFFFF)),
        Via::Created);
    deliver(window, WM_MOVE, 0, static_cast<LPARAM>((r.top & 0xFFFF) << 16 | (r.left & 0xFFFF)),
            Via::Created);
    if ((created = live_window(window)) != nullptr) {
        created->visible = true;
        created->needs_paint = true;
    }
    return window;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    size_t index = def_calls.size();
    def_calls.push_back(DefWindowProcCall{hWnd, Msg, wParam, lParam, 0});
    LRESULT result = 0;
    switch (Msg) {
    case WM_NCCREATE:
    case WM_QUERYENDSESSION: // the session may end
        result = TRUE;
        break;
    case WM_CLOSE:
        destroy_window(hWnd);
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hWnd, &paint);
        EndPaint(hWnd, &paint);
        break;
    }
    default:
        break;
    }
    def_calls[index].result = result;
    return result;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    std::u16string class_name = copy_text(lpClassName);
    std::u16string title = copy_text(lpWindowName);
    // The newest window is the top of the z-order, where the search starts.
    for (auto it = creation_order.rbegin(); it != creation_order.rend(); ++it) {
        WindowInfo *info = live_window(*it);
        // Only the windows of the calling thread's desktop are searched.
        if (info == nullptr || info->desktop != thread_desktop_name())
            continue;
        if (lpClassName != NULL && !same_text_nocase(info->class_name, class_name))
            continue;
        if (lpWindowName != NULL && !same_text_nocase(info->title, title))
            continue;
        return info->handle;
    }
    return NULL;
}

BOOL WINAPI GetWindowRect(HWND hWnd, RECT *lpRect) {
    WindowInfo *info = live_window(hWnd);
    if (info == nullptr || lpRect == NULL)
        return FALSE;
    *lpRect = info->rect;
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, PAINTSTRUCT *lpPaint) {
    WindowInfo *info = live_window(hWnd);
    if (info == nullptr || lpPaint == NULL)
        return NULL;
    memset(lpPaint, 0, sizeof *lpPaint);
    lpPaint->hdc = reinterpret_cast<HDC>(static_cast<uintptr_t>(++paint_dc));
    lpPaint->fErase = info->needs_paint;
    lpPaint->rcPaint =
        RECT{0, 0, info->rect.right - info->rect.left, info->rect.bottom - info->rect.top};
    info->needs_paint = false; // the update region is validated
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
    (void)lpPaint;
    return live_window(hWnd) != nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (live_window(hWnd) == nullptr)
        return FALSE;
    foreground = hWnd;
    return TRUE;
}
