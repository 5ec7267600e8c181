// Driver commands for windows of other processes: vorlent's main window, its
// message boxes and popup menu, the tray's tooltip, WM_CLOSE.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

static const wchar_t main_window_name[] = L"vorlent main window";

HWND find_vorlent(void) {
    return FindWindowW(main_window_name, main_window_name);
}

static DWORD timeout_arg(const std::vector<std::string> &words, size_t index, DWORD fallback) {
    return words.size() > index ? (DWORD)atol(words[index].c_str()) : fallback;
}

static std::wstring class_of(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

// Text of another process's window through WM_GETTEXT, which the platform
// carries across processes.
std::wstring window_text(HWND window) {
    wchar_t text[1024] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &copied);
    text[1023] = 0;
    return text;
}

struct Search {
    const wchar_t *class_name;
    bool visible_only;
    std::vector<HWND> found;
};

static BOOL CALLBACK collect(HWND window, LPARAM context) {
    Search *search = (Search *)context;
    if (class_of(window) == search->class_name &&
        (!search->visible_only || IsWindowVisible(window)))
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> top_windows(const wchar_t *class_name, bool visible_only) {
    Search search = {class_name, visible_only, {}};
    EnumWindows(collect, (LPARAM)&search);
    return search.found;
}

DWORD process_of(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// find MS: vorlent's main window, whether it is visible, its process.
void cmd_find(const std::vector<std::string> &words) {
    HWND window = NULL;
    bool ok =
        pump_until(timeout_arg(words, 1, 5000), [&] { return (window = find_vorlent()) != NULL; });
    if (!ok) {
        reply(false, "window=none");
        return;
    }
    char text[200];
    snprintf(text, sizeof text, "window=%p visible=%d pid=%lu style=%08lx class=", (void *)window,
             IsWindowVisible(window) ? 1 : 0, (unsigned long)process_of(window),
             (unsigned long)GetWindowLongW(window, GWL_STYLE));
    reply(true, text + escape(class_of(window)) + " title=" + escape(window_text(window)));
}

// msgbox MS: the first visible message box; reports caption, text and icon,
// then presses its OK button.
void cmd_msgbox(const std::vector<std::string> &words) {
    HWND box = NULL;
    bool found = pump_until(timeout_arg(words, 1, 5000), [&] {
        std::vector<HWND> boxes = top_windows(L"#32770", true);
        box = boxes.empty() ? NULL : boxes[0];
        return box != NULL;
    });
    if (!found) {
        reply(false, "box=none");
        return;
    }
    wchar_t caption[256] = L"";
    GetWindowTextW(box, caption, 256);
    HWND text_control = GetDlgItem(box, 0xFFFF);
    std::wstring text = text_control != NULL ? window_text(text_control) : L"";
    // The box's icon is a static control showing an icon; with MB_OK it is hidden.
    HWND icon_control = GetDlgItem(box, 0x0440);
    int icon_shown = icon_control != NULL && IsWindowVisible(icon_control);
    HWND ok_button = GetDlgItem(box, IDOK);
    DWORD pid = process_of(box);
    if (ok_button != NULL)
        PostMessageW(ok_button, BM_CLICK, 0, 0);
    bool closed = pump_until(5000, [&] { return !IsWindow(box); });
    char numbers[120];
    snprintf(numbers, sizeof numbers, " icon=%d pid=%lu ok_button=%d closed=%d", icon_shown,
             (unsigned long)pid, ok_button != NULL, closed);
    reply(closed, "caption=" + escape(caption) + " text=" + escape(text) + numbers);
}

// close: WM_CLOSE sent to vorlent's main window, as any program may.
void cmd_close(const std::vector<std::string> &words) {
    (void)words;
    HWND window = find_vorlent();
    if (window == NULL) {
        reply(false, "window=none");
        return;
    }
    DWORD_PTR result = 1;
    LRESULT sent = SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    char text[64];
    snprintf(text, sizeof text, "sent=%d result=%lu", sent != 0, (unsigned long)result);
    reply(sent != 0, text);
}

// wait-gone MS: until vorlent's main window no longer exists.
void cmd_wait_gone(const std::vector<std::string> &words) {
    bool ok = pump_until(timeout_arg(words, 1, 5000), [] { return find_vorlent() == NULL; });
    reply(ok, ok ? "window=gone" : "window=present");
}

static std::string rect_fields(HWND window) {
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    char text[120];
    snprintf(text, sizeof text, "left=%ld top=%ld right=%ld bottom=%ld pid=%lu", rect.left,
             rect.top, rect.right, rect.bottom, (unsigned long)process_of(window));
    return text;
}

// menu MS: until a popup menu is open; reports where it stands.
void cmd_menu(const std::vector<std::string> &words) {
    HWND menu = NULL;
    bool ok = pump_until(timeout_arg(words, 1, 5000), [&] {
        std::vector<HWND> menus = top_windows(L"#32768", true);
        menu = menus.empty() ? NULL : menus[0];
        return menu != NULL;
    });
    reply(ok, ok ? rect_fields(menu) : "menu=none");
}

// menu-gone MS: until no popup menu is open.
void cmd_menu_gone(const std::vector<std::string> &words) {
    bool ok = pump_until(timeout_arg(words, 1, 5000),
                         [] { return top_windows(L"#32768", true).empty(); });
    reply(ok, ok ? "menu=gone" : "menu=open");
}

// tooltip MS: until a tooltip with text is shown; reports the texts.
void cmd_tooltip(const std::vector<std::string> &words) {
    std::string texts;
    bool ok = pump_until(timeout_arg(words, 1, 5000), [&] {
        texts.clear();
        for (HWND tip : top_windows(L"tooltips_class32", true)) {
            std::wstring text = window_text(tip);
            if (!text.empty())
                texts += (texts.empty() ? "" : ",") + escape(text);
        }
        return !texts.empty();
    });
    reply(ok, "tips=" + (texts.empty() ? std::string("-") : texts));
}

// repaint TITLE: has the window with that title (another program's) erase
// and paint itself afresh.
void cmd_repaint(const std::vector<std::string> &words) {
    std::wstring title = words.size() > 1 ? unescape(words[1]) : L"";
    HWND window = FindWindowW(NULL, title.c_str());
    BOOL done = window != NULL &&
                RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    reply(done != 0, done ? "repainted=1" : "repainted=0");
}
