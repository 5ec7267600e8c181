// The program's own roads on both platforms: repair through a chain and the
// owner test, switching off and on, WM_CLOSE from another program.
#include "../../support/chain_member.h"
#include "clipboard_helpers.h"
#include "program_run.h"

using namespace platform_test;

namespace {

const UINT tray_callback = 0x1400; // the program's icon callback message

class Scenario : public PlatformTest {
  protected:
    // Another program copies `text` with no window of its own.
    static void copy(const Text &text) {
        ASSERT_TRUE(OpenClipboard(NULL));
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, text_block(text));
        CloseClipboard();
    }
    // The shell reports a double click on the program's icon.
    static void double_click() {
        SendMessageW(program_window(), tray_callback, 0, WM_LBUTTONDBLCLK);
    }
    static Step close_program() {
        return [] { PostMessageW(program_window(), WM_CLOSE, 0, 0); };
    }
};

// The program's own content, its repair or a broken URL set with its window
// as the opener, is not examined: the second would be repaired if it were.
TEST_F(Scenario, ARepairReachesTheClipboardThroughAChainAndIsNotExaminedAgain) {
    support::ChainMember member;
    int draws_before = 0;
    Step join = [&] {
        member.window = own_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return support::chain_member_proc(&member, w, m, wp, lp);
        });
        member.next = SetClipboardViewer(member.window);
        EXPECT_EQ(member.next, program_window()) << "the program was the head";
    };
    int exit_code = run_program_with({
        join,
        [&] {
            draws_before = member.draws(); // the platform may announce the joining
            copy(TEXT("ttp://through/a/chain"));
        },
        [&] {
            EXPECT_EQ(clipboard_text(), Text(TEXT("http://through/a/chain")));
            EXPECT_EQ(GetClipboardOwner(), program_window()) << "the replacement is the program's";
            EXPECT_EQ(member.draws() - draws_before, 2)
                << "the member heard of the copy and of the replacement, and of nothing more";
            draws_before = member.draws();
            ASSERT_TRUE(OpenClipboard(program_window()));
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, text_block(TEXT("ttp://the/program/s/own")));
            CloseClipboard();
        },
        [&] {
            EXPECT_EQ(member.draws() - draws_before, 1)
                << "the change of the program's own content";
            EXPECT_EQ(clipboard_text(), Text(TEXT("ttp://the/program/s/own")))
                << "the program examined its own content";
            EXPECT_EQ(GetClipboardOwner(), program_window());
            ChangeClipboardChain(member.window, member.next);
        },
        close_program(),
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL) << "the program left the chain";
}

TEST_F(Scenario, SwitchedOffTheProgramLeavesCopiesAloneAndSwitchedOnLooksAtOnce) {
    int exit_code = run_program_with({
        [] { double_click(); },
        [] {
            EXPECT_NE(clipboard_viewer(), program_window()) << "still watching";
            copy(TEXT("ttp://while/off"));
        },
        [] {
            EXPECT_EQ(clipboard_text(), Text(TEXT("ttp://while/off")));
            double_click();
        },
        [] {
            EXPECT_EQ(clipboard_viewer(), program_window());
            EXPECT_EQ(clipboard_text(), Text(TEXT("http://while/off")))
                << "joining looks at what is on the clipboard";
        },
        close_program(),
    });
    EXPECT_EQ(exit_code, 0);
}

TEST_F(Scenario, WmCloseFromAnotherProgramEndsItWithCodeZero) {
    int exit_code = run_program_with({
        [] { EXPECT_EQ(clipboard_viewer(), program_window()); },
        close_program(),
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL);
    copy(TEXT("ttp://after/the/end"));
    settle();
    EXPECT_EQ(clipboard_text(), Text(TEXT("ttp://after/the/end")));
}

TEST_F(Scenario, ASecondStartEndsWithCodeZeroAndLeavesTheFirstAlone) {
    int second_exit = -1;
    int exit_code = run_program_with({
        [&] {
            HWND first = program_window();
            user_presses_ok_on_next_box(); // "vorlent is already executed."
            char command_line[] = "";
            second_exit = WinMain(program_instance(), NULL, command_line, SW_SHOW);
            EXPECT_EQ(program_window(), first);
            EXPECT_EQ(clipboard_viewer(), first) << "the first still watches";
        },
        [] { copy(TEXT("ttp://still/watched")); },
        [] { EXPECT_EQ(clipboard_text(), Text(TEXT("http://still/watched"))); },
        close_program(),
    });
    EXPECT_EQ(second_exit, 0);
    EXPECT_EQ(exit_code, 0);
}

} // namespace
