// The program on Windows: WinMain on a thread of its own; between steps the
// test thread handles what is sent to its windows for a while, as any
// program waiting for messages does.
#include "program_run.h"
#include "vorlent.h"

namespace platform_test {

namespace {

DWORD WINAPI program_thread(LPVOID) {
    char command_line[] = "";
    return static_cast<DWORD>(WinMain(GetModuleHandleW(NULL), NULL, command_line, SW_SHOW));
}

// Handles the test thread's messages for `ms`.
void wait_handling_messages(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

int run_program_with(const std::vector<Step> &steps) {
    HANDLE thread = CreateThread(NULL, 0, program_thread, NULL, 0, NULL);
    for (int tries = 0; tries < 500 && program_window() == NULL; ++tries)
        wait_handling_messages(10);
    EXPECT_NE(program_window(), (HWND)NULL) << "the program made no window";
    // Its window is found while it is still being made; the program joins
    // the chain last, once the shell has its icon, which a busy machine (or
    // a shell that has just started) can take a while to do.
    for (int tries = 0; tries < 1000 && GetClipboardViewer() != program_window(); ++tries)
        wait_handling_messages(10);
    wait_handling_messages(300);
    for (const Step &step : steps) {
        step();
        wait_handling_messages(400);
    }
    DWORD exit_code = 1;
    for (int tries = 0; tries < 1000 && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; ++tries)
        wait_handling_messages(10);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the program did not end";
    GetExitCodeThread(thread, &exit_code);
    CloseHandle(thread);
    return static_cast<int>(exit_code);
}

HWND program_window() {
    return FindWindowW(L"vorlent main window", L"vorlent main window");
}

} // namespace platform_test
