// The thread's last error, and named mutexes: a name opens the one object of
// that name in its namespace while any handle to it is open.
#include <map>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

DWORD last_error = ERROR_SUCCESS;

struct MutexHandle {
    std::u16string object; // namespace and name; empty for an unnamed mutex
    bool foreign;          // opened by another program (inside a step)
};
std::map<HANDLE, MutexHandle> handles;
uintptr_t next_handle = 0x1000; // never reset: a stale handle stays unknown

// "Local\\" is the session's namespace, the default; "Global\\" another one.
// Past the prefix a name may hold no backslash.
bool object_name(const std::u16string &name, std::u16string *object) {
    std::u16string space = u"Local";
    std::u16string rest = name;
    for (const char16_t *prefix : {u"Local\\", u"Global\\"}) {
        std::u16string p(prefix);
        if (name.compare(0, p.size(), p) == 0) {
            space = p.substr(0, p.size() - 1);
            rest = name.substr(p.size());
        }
    }
    if (rest.find(u'\\') != std::u16string::npos)
        return false;
    *object = space + u"\\" + rest; // names are compared with case
    return true;
}

bool object_open(const std::u16string &object) {
    for (const auto &entry : handles) {
        if (entry.second.object == object)
            return true;
    }
    return false;
}

} // namespace

namespace internal {

void reset_kernel_objects() {
    last_error = ERROR_SUCCESS;
    handles.clear();
}

} // namespace internal

bool mutex_exists(const std::u16string &name) {
    std::u16string object;
    return object_name(name, &object) && object_open(object);
}

size_t open_mutex_handles() {
    return handles.size();
}

void program_process_ended() {
    for (auto it = handles.begin(); it != handles.end();) {
        if (!it->second.foreign)
            it = handles.erase(it);
        else
            ++it;
    }
}

void foreign_create_mutex(const std::u16string &name) {
    UncountedCalls uncounted;
    CreateMutexW(NULL, FALSE, name.c_str());
}

} // namespace hosted

using namespace hosted;

DWORD WINAPI GetLastError(void) {
    return last_error;
}

void WINAPI SetLastError(DWORD dwErrCode) {
    last_error = dwErrCode;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                           LPCWSTR lpName) {
    (void)lpMutexAttributes;
    (void)bInitialOwner; // one thread: ownership never decides anything here
    if (call_fails(Call::CreateMutexW)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return NULL;
    }
    std::u16string object;
    if (lpName != NULL && !object_name(lpName, &object)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return NULL;
    }
    bool existed = !object.empty() && object_open(object);
    HANDLE handle = reinterpret_cast<HANDLE>(next_handle);
    next_handle += 4;
    handles[handle] = MutexHandle{object, !counting_calls()};
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (handles.erase(hObject) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
