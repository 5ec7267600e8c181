// The stack protector's guard and its failure, for vorlent.exe. GCC's own
// (libssp) seeds the guard through advapi32's random generator, a DLL the
// program otherwise has no use for; this one mixes what kernel32 gives at
// start, as the Microsoft compiler's security cookie does.
#include "platform.h"

#include <stdint.h>

extern "C" {

// Read by every protected function; set before WinMain runs.
uintptr_t __stack_chk_guard = (uintptr_t)0x2B992DDFA232ULL;

// A protected function found its frame overwritten: end at once, with the
// code Windows gives an overrun stack buffer, running nothing of the program.
[[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail(void) {
    TerminateProcess(GetCurrentProcess(), 0xC0000409u); // STATUS_STACK_BUFFER_OVERRUN
    __builtin_trap();
}
}

// Runs among the first constructors, before any code of the program; it
// takes no protection itself, since the guard changes while it runs.
__attribute__((constructor(101), no_stack_protector)) static void seed_stack_guard(void) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uintptr_t guard = ((uintptr_t)now.dwHighDateTime << 32) ^ now.dwLowDateTime;
    guard ^= (uintptr_t)counter.QuadPart ^ ((uintptr_t)counter.QuadPart << 32);
    guard ^= (uintptr_t)GetCurrentProcessId() << 16 ^ (uintptr_t)GetCurrentThreadId();
    guard ^= (uintptr_t)GetTickCount64() << 24;
    guard ^= (uintptr_t)&guard; // the stack's place, random with ASLR
    // A zero byte at the bottom stops string copies that run past a buffer.
    __stack_chk_guard = guard & ~(uintptr_t)0xFF;
}
