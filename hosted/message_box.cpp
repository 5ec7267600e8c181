// MessageBoxW as a modal loop: it delivers posted messages while open and
// closes when the scripted user answers; every box is recorded.
#include <deque>

#include "desktop_internal.h"

namespace hosted {
namespace {

struct Answer {
    int button;
    int steps_before;
};

std::deque<Answer> answers;
std::vector<BoxRecord> boxes;

} // namespace

namespace internal {

void reset_boxes() {
    answers.clear();
    boxes.clear();
}

} // namespace internal

void answer_next_box(int button, int steps_before) {
    answers.push_back(Answer{button, steps_before});
}

const std::vector<BoxRecord> &message_boxes() {
    return boxes;
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    if (hWnd != NULL && !is_window(hWnd))
        return 0; // ERROR_INVALID_WINDOW_HANDLE: no box is shown
    Answer answer{IDOK, 0};
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // Recorded when it opens; boxes opened meanwhile come after it.
    size_t index = boxes.size();
    boxes.push_back(BoxRecord{hWnd, copy_text(lpText),
                              lpCaption == NULL ? std::u16string(u"Error") : copy_text(lpCaption),
                              uType, 0, false});
    int result = answer.button;
    for (;;) {
        if (!modal_pump()) {
            boxes[index].ended_by_quit = true;
            result = 0;
            break;
        }
        if (answer.steps_before <= 0)
            break;
        if (run_step_or_fail("MessageBoxW"))
            --answer.steps_before; // a wait for a timer is no step
    }
    boxes[index].result = result;
    return result;
}
