// The real program, run the same way on both platforms: WinMain with the
// steps of other programs and the user played one after another, each once
// the program has handled what the one before caused. On the hosted desktop
// the steps run while the program waits; on Windows WinMain runs on a thread
// of its own and the test thread plays the others.
#ifndef VORLENT_TESTS_PROGRAM_RUN_H
#define VORLENT_TESTS_PROGRAM_RUN_H

#include <functional>
#include <vector>

#include "platform_fixture.h"

namespace platform_test {

using Step = std::function<void()>;

// Runs WinMain as a new process would (fresh process-wide state) with these
// steps; the last must end the program. WinMain's exit code.
int run_program_with(const std::vector<Step> &steps);

// The program's window, found as another program finds it.
HWND program_window();

} // namespace platform_test

#endif
