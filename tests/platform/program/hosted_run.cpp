// The program on the hosted desktop: the steps run while it waits.
#include "desktop.h"
#include "program_fixture.h"
#include "program_run.h"

namespace platform_test {

int run_program_with(const std::vector<Step> &steps) {
    desktop_test::reset_program_state();
    for (const Step &step : steps)
        hosted::add_step("step", step);
    char command_line[] = "";
    int exit_code = WinMain(hosted::program_instance(), NULL, command_line, SW_SHOW);
    hosted::program_process_ended();
    desktop_test::reset_program_state();
    return exit_code;
}

HWND program_window() {
    return FindWindowW(TEXT("vorlent main window"), TEXT("vorlent main window"));
}

} // namespace platform_test
