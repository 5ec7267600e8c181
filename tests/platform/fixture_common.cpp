// What the fixture does alike on both platforms: text blocks and the count
// of named differences, printed when the run ends.
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include "platform_fixture.h"

namespace platform_test {

namespace {

struct Noted {
    std::string file;
    int line;
    Difference kind;
    std::string why;
    bool operator<(const Noted &other) const {
        return file != other.file ? file < other.file : line < other.line;
    }
};

std::set<Noted> &differences() {
    static std::set<Noted> noted;
    return noted;
}

const char *const kind_names[] = {"the stand-in lacks", "Wine differs from Windows",
                                  "not settled on Windows"};

// Prints the named differences met in this run: how many of each kind, then
// one line each, in file and line order.
class DifferenceSummary : public ::testing::Environment {
  public:
    void TearDown() override {
        size_t counts[3] = {0, 0, 0};
        for (const Noted &noted : differences())
            ++counts[static_cast<int>(noted.kind)];
        printf("platform suite (%s): %zu named differences: %zu %s, %zu %s, %zu %s\n",
               platform_name(), differences().size(), counts[0], kind_names[0], counts[1],
               kind_names[1], counts[2], kind_names[2]);
        for (const Noted &noted : differences())
            printf("  %s:%d (%s): %s\n", noted.file.c_str(), noted.line,
                   kind_names[static_cast<int>(noted.kind)], noted.why.c_str());
        fflush(stdout);
    }
};

::testing::Environment *const summary = ::testing::AddGlobalTestEnvironment(new DifferenceSummary);

} // namespace

void note_difference(Difference kind, const char *why, const char *file, int line) {
    const char *name = strrchr(file, '/');
    differences().insert(Noted{name != NULL ? name + 1 : file, line, kind, why});
}

HGLOBAL text_block(const Text &text) {
    SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == NULL)
        return NULL;
    memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

LRESULT CALLBACK default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace platform_test
