// Driver command for vorlent's process counters: handles, GDI and USER
// objects, private memory and CPU time, read from outside the process.
#include "driver.h"

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned long long ticks(const FILETIME &time) {
    return ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// counters [PID]: vorlent's process unless a pid is given.
void cmd_counters(const std::vector<std::string> &words) {
    DWORD pid = 0;
    if (words.size() > 1)
        pid = (DWORD)strtoul(words[1].c_str(), NULL, 10);
    else if (HWND window = find_vorlent())
        GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == NULL) {
        reply(false, "process=none");
        return;
    }
    DWORD handles = 0;
    BOOL have_handles = GetProcessHandleCount(process, &handles);
    DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    BOOL have_memory =
        GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS *)&memory, sizeof memory);
    FILETIME created, exited, kernel, user_time;
    BOOL have_times = GetProcessTimes(process, &created, &exited, &kernel, &user_time);
    CloseHandle(process);
    char text[400];
    snprintf(text, sizeof text,
             "pid=%lu handles=%ld gdi=%lu user=%lu private=%lld working_set=%lld "
             "kernel_100ns=%lld user_100ns=%lld",
             (unsigned long)pid, have_handles ? (long)handles : -1L, (unsigned long)gdi,
             (unsigned long)user, have_memory ? (long long)memory.PrivateUsage : -1LL,
             have_memory ? (long long)memory.WorkingSetSize : -1LL,
             have_times ? (long long)ticks(kernel) : -1LL,
             have_times ? (long long)ticks(user_time) : -1LL);
    reply(true, text);
}
