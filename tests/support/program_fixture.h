// The fixture of tests that run the program itself: a fresh desktop and the
// program's process-wide variables as a new process has them.
#ifndef VORLENT_TESTS_PROGRAM_FIXTURE_H
#define VORLENT_TESTS_PROGRAM_FIXTURE_H

#include <string.h>

#include "desktop_fixture.h"
#include "vorlent.h"

namespace desktop_test {

// The program's process-wide state as at the start of a process.
inline void reset_program_state() {
    main_instance = NULL;
    icon_connected = NULL;
    icon_disconnected = NULL;
    tray_menu = NULL;
    memset(&paint_info, 0, sizeof paint_info);
    window_set_up = 0;
    reset_clipboard_rewrite();
    reset_viewer_chain();
    reset_chain_watchdog();
    forget_repair();
    reset_tray_icon();
}

class ProgramTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        reset_program_state();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        reset_program_state();
    }
    // WinMain as the runtime calls it, with the program's own instance. When
    // the outermost run returns, its process ends and the system closes the
    // handles it left open.
    int run_program(int show = SW_SHOW) {
        char command_line[] = "";
        ++runs_in_progress;
        int exit_code = WinMain(hosted::program_instance(), NULL, command_line, show);
        if (--runs_in_progress == 0)
            hosted::program_process_ended();
        return exit_code;
    }

  private:
    int runs_in_progress = 0;
};

} // namespace desktop_test

#endif
