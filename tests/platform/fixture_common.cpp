// What the fixture does alike on both platforms: text blocks and the count
// of named differences, printed when the run ends.
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include "platform_fixture.h"

namespace platform_test {

namespace {

struct Difference {
    std::string where;
    std::string why;
    bool operator<(const Difference &other) const {
        return where < other.where;
    }
};

std::set<Difference> &differences() {
    static std::set<Difference> noted;
    return noted;
}

// Prints the named differences met in this run, one line each.
class DifferenceSummary : public ::testing::Environment {
  public:
    void TearDown() override {
        printf("platform suite (%s): %zu named differences\n", platform_name(),
               differences().size());
        for (const Difference &difference : differences())
            printf("  %s: %s\n", difference.where.c_str(), difference.why.c_str());
        fflush(stdout);
    }
};

::testing::Environment *const summary = ::testing::AddGlobalTestEnvironment(new DifferenceSummary);

} // namespace

void note_difference(const char *why, const char *file, int line) {
    const char *name = strrchr(file, '/');
    std::string where = std::string(name != NULL ? name + 1 : file) + ":" + std::to_string(line);
    differences().insert(Difference{where, why});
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
