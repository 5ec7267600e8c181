// The e2e driver: a console program that plays the other programs of the
// desktop for vorlent.exe under Wine, one command per line on stdin.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

HWND owner_window = NULL;
Viewer viewers[max_viewers];
HANDLE wake_event = NULL;

static DWORD main_thread = 0;
static const UINT WM_DRIVER_COMMAND = WM_APP + 1;

static LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Viewer *viewer = (Viewer *)GetWindowLongPtrW(window, GWLP_USERDATA);
    if (viewer != NULL && message == WM_DRAWCLIPBOARD) {
        // Counted and passed on, as a well-behaved member of the chain does.
        ++viewer->draws;
        if (viewer->eager)
            PostMessageW(window, WM_EAGER_CHECK, 0, 0);
        if (viewer->next != NULL && !viewer->swallows)
            SendMessageW(viewer->next, WM_DRAWCLIPBOARD, wparam, lparam);
        return 0;
    }
    if (viewer != NULL && message == WM_CLIPBOARDUPDATE) {
        // Posted by the platform to a format listener: read at once, as
        // listeners do.
        ++viewer->updates;
        if (viewer->eager)
            eager_check(window, *viewer);
        return 0;
    }
    if (viewer != NULL && message == WM_EAGER_CHECK) {
        eager_check(window, *viewer);
        return 0;
    }
    if (viewer != NULL && message == WM_CHANGECBCHAIN) {
        ++viewer->changes;
        if ((HWND)wparam == viewer->next)
            viewer->next = (HWND)lparam;
        else if (viewer->next != NULL)
            SendMessageW(viewer->next, WM_CHANGECBCHAIN, wparam, lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

static HWND make_window(const wchar_t *title) {
    return CreateWindowExW(0, L"vorlent e2e driver", title, WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                           GetModuleHandleW(NULL), NULL);
}

HWND viewer_window(int index) {
    Viewer &viewer = viewers[index];
    if (viewer.window == NULL) {
        wchar_t title[40];
        swprintf(title, 40, L"vorlent e2e viewer %d", index);
        viewer.window = make_window(title);
        SetWindowLongPtrW(viewer.window, GWLP_USERDATA, (LONG_PTR)&viewer);
    }
    return viewer.window;
}

void reply(bool ok, const std::string &fields) {
    printf("%s %s\n", ok ? "ok" : "fail", fields.c_str());
    fflush(stdout);
}

void pump_once(DWORD wait_ms) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, wait_ms, QS_ALLINPUT);
    // Everything but the next command lines, which wait for the loop in main.
    MSG message;
    while (PeekMessageW(&message, NULL, 0, WM_DRIVER_COMMAND - 1, PM_REMOVE) ||
           PeekMessageW(&message, NULL, WM_DRIVER_COMMAND + 1, 0xFFFFFFFF, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool pump_until(DWORD timeout_ms, const std::function<bool()> &done) {
    ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        if (done())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        pump_once(1); // fine-grained: latencies are measured through this loop
    }
}

static DWORD WINAPI read_commands(LPVOID unused) {
    (void)unused;
    char line[1 << 16];
    while (fgets(line, sizeof line, stdin) != NULL) {
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = 0;
        if (strcmp(line, "wake") == 0) {
            SetEvent(wake_event);
            continue;
        }
        PostThreadMessageW(main_thread, WM_DRIVER_COMMAND, 0, (LPARAM)_strdup(line));
    }
    PostThreadMessageW(main_thread, WM_DRIVER_COMMAND, 0, (LPARAM)_strdup("quit"));
    return 0;
}

static std::vector<std::string> split(const char *line) {
    std::vector<std::string> words;
    std::string word;
    for (const char *p = line;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == 0)
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

int main(int argc, char **argv) {
    (void)argc;
    (void)argv;
    main_thread = GetCurrentThreadId();
    wake_event = CreateEventW(NULL, TRUE, FALSE, NULL);
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = viewer_proc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = L"vorlent e2e driver";
    RegisterClassW(&window_class);
    owner_window = make_window(L"vorlent e2e owner");

    // Make sure the thread has a queue before the reader posts to it.
    MSG message;
    PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE);
    CreateThread(NULL, 0, read_commands, NULL, 0, NULL);
    reply(true, "ready");

    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (message.hwnd == NULL && message.message == WM_DRIVER_COMMAND) {
            char *line = (char *)message.lParam;
            std::vector<std::string> words = split(line);
            free(line);
            if (words.empty())
                continue;
            if (words[0] == "quit") {
                for (Viewer &viewer : viewers) {
                    if (viewer.joined)
                        ChangeClipboardChain(viewer.window, viewer.next);
                    if (viewer.listening)
                        RemoveClipboardFormatListener(viewer.window);
                }
                reply(true, "bye");
                return 0;
            }
            run_command(words);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
