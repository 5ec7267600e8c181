// The thread's desktop and its name, and the message filter of a window:
// which messages from less trusted programs it lets through.
#include <map>
#include <vector>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

const DWORD program_thread_id = 0x2A4;
const DWORD program_process_id = 0x1E4;
const DWORD shell_thread_id = 0x5E8;
const DWORD shell_process_id = 0x5E4;
const std::u16string default_desktop = u"Default";

// Desktops by handle; a handle stays the same desktop for the whole test.
std::vector<std::u16string> desktop_names;
size_t current_desktop = 0;

struct Filtered {
    HWND window;
    UINT message;
};
bool operator<(const Filtered &a, const Filtered &b) {
    return a.window != b.window ? a.window < b.window : a.message < b.message;
}
std::map<Filtered, DWORD> filter_actions;

HDESK handle_of(size_t index) {
    return reinterpret_cast<HDESK>(static_cast<uintptr_t>(0x3000 + 4 * index));
}

const std::u16string *desktop_of(HANDLE handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value < 0x3000 || (value - 0x3000) % 4 != 0)
        return nullptr;
    size_t index = (value - 0x3000) / 4;
    return index < desktop_names.size() ? &desktop_names[index] : nullptr;
}

} // namespace

namespace internal {

void reset_desktops() {
    desktop_names.assign(1, default_desktop);
    current_desktop = 0;
    filter_actions.clear();
}

const std::u16string &thread_desktop_name() {
    if (desktop_names.empty())
        reset_desktops();
    return desktop_names[current_desktop];
}

} // namespace internal

void switch_thread_desktop(const std::u16string &name) {
    internal::thread_desktop_name(); // made on first use
    for (size_t i = 0; i < desktop_names.size(); ++i) {
        if (internal::same_text_nocase(desktop_names[i], name)) {
            current_desktop = i;
            return;
        }
    }
    desktop_names.push_back(name);
    current_desktop = desktop_names.size() - 1;
}

std::u16string thread_desktop() {
    return internal::thread_desktop_name();
}

bool message_allowed_through_filter(HWND window, UINT message) {
    auto it = filter_actions.find(Filtered{window, message});
    return it != filter_actions.end() && it->second == MSGFLT_ALLOW;
}

} // namespace hosted

using namespace hosted;

DWORD WINAPI GetCurrentThreadId(void) {
    return program_thread_id;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return program_process_id;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, DWORD *lpdwProcessId) {
    WindowInfo *info = internal::live_window(hWnd);
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwProcessId != NULL)
        *lpdwProcessId = info->shell ? shell_process_id : program_process_id;
    return info->shell ? shell_thread_id : program_thread_id;
}

HDESK WINAPI GetThreadDesktop(DWORD dwThreadId) {
    if (call_fails(Call::GetThreadDesktop) || dwThreadId != program_thread_id) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    internal::thread_desktop_name();
    return handle_of(current_desktop);
}

BOOL WINAPI GetUserObjectInformationW(HANDLE hObj, int nIndex, LPVOID pvInfo, DWORD nLength,
                                      DWORD *lpnLengthNeeded) {
    const std::u16string *name = desktop_of(hObj);
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (nIndex != UOI_NAME || call_fails(Call::GetUserObjectInformationW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The name and its terminator, in bytes; nothing is written unless all fits.
    DWORD needed = static_cast<DWORD>((name->size() + 1) * sizeof(WCHAR));
    if (lpnLengthNeeded != NULL)
        *lpnLengthNeeded = needed;
    if (pvInfo == NULL || nLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    WCHAR *out = static_cast<WCHAR *>(pvInfo);
    name->copy(out, name->size());
    out[name->size()] = 0;
    return TRUE;
}

BOOL WINAPI ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action,
                                        PCHANGEFILTERSTRUCT pChangeFilterStruct) {
    if (call_fails(Call::ChangeWindowMessageFilterEx)) {
        SetLastError(ERROR_ACCESS_DENIED); // as for a process of low integrity
        return FALSE;
    }
    if (!is_window(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (action > MSGFLT_DISALLOW || (pChangeFilterStruct != NULL &&
                                     pChangeFilterStruct->cbSize != sizeof *pChangeFilterStruct)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (action == MSGFLT_RESET) {
        for (auto it = filter_actions.begin(); it != filter_actions.end();)
            it = it->first.window == hwnd ? filter_actions.erase(it) : std::next(it);
    } else {
        filter_actions[Filtered{hwnd, message}] = action;
    }
    if (pChangeFilterStruct != NULL)
        pChangeFilterStruct->ExtStatus = 0; // MSGFLTINFO_NONE
    return TRUE;
}
