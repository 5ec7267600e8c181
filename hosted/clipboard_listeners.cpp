// Clipboard format listeners: windows told of every change by a posted
// WM_CLIPBOARDUPDATE, beside the viewer chain and independent of it.
#include <algorithm>

#include "desktop_internal.h"

namespace hosted {
namespace {

std::vector<HWND> listeners; // in the order they were added

} // namespace

namespace internal {

void notify_listeners() {
    for (HWND listener : listeners)
        PostMessageW(listener, WM_CLIPBOARDUPDATE, 0, 0);
}

void listener_window_destroyed(HWND window) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), window), listeners.end());
}

void reset_listeners() {
    listeners.clear();
}

} // namespace internal

std::vector<HWND> clipboard_listeners() {
    return listeners;
}

} // namespace hosted

using namespace hosted;

BOOL WINAPI AddClipboardFormatListener(HWND hwnd) {
    if (!is_window(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (std::find(listeners.begin(), listeners.end(), hwnd) != listeners.end()) {
        SetLastError(ERROR_INVALID_PARAMETER); // a window is listed once
        return FALSE;
    }
    listeners.push_back(hwnd);
    return TRUE;
}

BOOL WINAPI RemoveClipboardFormatListener(HWND hwnd) {
    auto it = std::find(listeners.begin(), listeners.end(), hwnd);
    if (it == listeners.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    listeners.erase(it);
    return TRUE;
}
