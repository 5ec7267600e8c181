// The least a tray program does before its icon shows: a window to receive
// the icon's messages, one NIM_ADD, a message loop. The reference for
// vorlent.exe's start-up time in bench/latency_compare.py.
#include <windows.h>
#include <shellapi.h>

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"minimal tray";
    if (!RegisterClassW(&window_class))
        return 1;
    HWND window = CreateWindowExW(0, L"minimal tray", L"minimal tray", 0, 0, 0, 0, 0, NULL, NULL,
                                  instance, NULL);
    if (window == NULL)
        return 1;
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = WM_APP;
    icon.hIcon = LoadIconW(NULL, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    lstrcpyW(icon.szTip, L"minimal tray");
    if (!Shell_NotifyIconW(NIM_ADD, &icon))
        return 1;
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0)
        DispatchMessageW(&message);
    Shell_NotifyIconW(NIM_DELETE, &icon);
    return 0;
}
