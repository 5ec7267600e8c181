// IsWindow: a handle that names a window not yet destroyed.
#include "desktop.h"

BOOL WINAPI IsWindow(HWND hWnd) {
    return hosted::is_window(hWnd) ? TRUE : FALSE;
}
