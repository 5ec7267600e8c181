// The entry: one instance per desktop, the icons, the class, the hidden
// main window and the message loop.
#include "vorlent.h"

#include <string.h>

HINSTANCE main_instance = NULL;
HICON icon_connected = NULL;
HICON icon_disconnected = NULL;

static const WCHAR main_window_name[] = TEXT("vorlent main window");

static void show_startup_error(LPCWSTR text) {
    MessageBoxW(NULL, text, TEXT("Error"), MB_ICONERROR);
}

// Two starts at the same moment both pass the window test before either
// window exists; only one of them can create this. It is held until the
// process ends. One per desktop, as the window test sees only the windows of
// its own desktop: desktop switchers make several in one session, and the
// session's namespace ("Local") alone would refuse a start on a second one.
static const WCHAR instance_mutex_prefix[] = TEXT("Local\\vorlent single instance on ");
// Without the desktop's name: one per session, the safer side of the rule.
static const WCHAR instance_mutex_fallback[] = TEXT("Local\\vorlent single instance");
// The platform's limit for an object's name (MAX_PATH).
#define INSTANCE_MUTEX_ROOM 260

static void make_instance_mutex_name(WCHAR *name) {
    const DWORD prefix = sizeof instance_mutex_prefix / sizeof(WCHAR) - 1;
    memcpy(name, instance_mutex_prefix, prefix * sizeof(WCHAR));
    // A desktop's name holds no backslash, so it is one name in that namespace.
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    DWORD room = (INSTANCE_MUTEX_ROOM - prefix) * sizeof(WCHAR);
    DWORD needed = 0;
    name[prefix] = 0;
    if (desktop != NULL &&
        GetUserObjectInformationW(desktop, UOI_NAME, name + prefix, room, &needed) &&
        name[prefix] != 0) {
        name[INSTANCE_MUTEX_ROOM - 1] = 0; // the platform writes nothing past `room`
        return;
    }
    // Not known, empty, or too long for a name: the one name of the session.
    memcpy(name, instance_mutex_fallback, sizeof instance_mutex_fallback);
}

static int another_instance(void) {
    // Class and title must both match; the window found is left alone.
    if (FindWindowW(main_window_name, main_window_name) != NULL)
        return 1;
    WCHAR mutex_name[INSTANCE_MUTEX_ROOM];
    make_instance_mutex_name(mutex_name);
    HANDLE mutex = CreateMutexW(NULL, FALSE, mutex_name);
    if (mutex != NULL && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 1;
    }
    return 0; // without a mutex the window test alone decides
}

int already_running(void) {
    if (!another_instance())
        return 0;
    show_startup_error(TEXT("vorlent is already executed."));
    return -1;
}

int register_main_class(void) {
    WNDCLASSW window_class;
    memset(&window_class, 0, sizeof window_class);
    window_class.style = 0;
    window_class.lpfnWndProc = main_wnd_proc;
    window_class.hInstance = main_instance;
    window_class.hIcon = icon_connected;
    window_class.hCursor = LoadCursorW(NULL, IDC_ARROW);
    window_class.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    window_class.lpszMenuName = NULL;
    window_class.lpszClassName = main_window_name;
    if (RegisterClassW(&window_class) == 0) {
        show_startup_error(TEXT("cannot register class"));
        return -1;
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
    (void)previous;
    (void)command_line;
    (void)show; // the window is never shown, whatever was asked
    main_instance = instance;
    if (already_running() != 0)
        return 0;
    icon_connected = LoadIconW(main_instance, MAKEINTRESOURCEW(IDI_CONNECTED));
    icon_disconnected = LoadIconW(main_instance, MAKEINTRESOURCEW(IDI_DISCONNECTED));
    register_privacy_formats();
    register_taskbar_created();
    if (register_main_class() != 0)
        return 0;

    // WM_CREATE inside this call adds the icon, builds the menu and joins the chain.
    HWND window =
        CreateWindowExW(0, main_window_name, main_window_name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 100, 100, NULL, NULL, instance, NULL);
    if (window == NULL) {
        // Nothing could ever end the loop without the window.
        show_startup_error(TEXT("cannot create window"));
        return 0;
    }

    MSG message;
    // GetMessageW gives -1 on error; that ends the loop like WM_QUIT.
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
