// Modal loops as another program can drive them: a message box and a popup
// menu deliver posted messages while open, end at WM_QUIT and leave it for
// the loop outside; a menu's pick arrives as a posted WM_COMMAND.
#include "platform_fixture.h"

using namespace platform_test;

namespace {

class Modal : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        owner = own_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER) {
                ++posted_seen;
                if (quit_at_second_post && posted_seen == 2)
                    PostQuitMessage(0);
            }
            if (m == WM_COMMAND)
                commands.push_back(wp);
            if (m == WM_ENTERMENULOOP || m == WM_INITMENUPOPUP || m == WM_EXITMENULOOP)
                menu_notices.push_back(m);
            return DefWindowProcW(w, m, wp, lp);
        });
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_CHECKED, 0x101, TEXT("&Connect"));
        AppendMenuW(menu, MF_STRING, 0x100, TEXT("&Quit"));
    }
    // The next message, which must be there.
    MSG next_message() {
        MSG msg = {};
        EXPECT_TRUE(message_waiting());
        if (message_waiting())
            GetMessageW(&msg, NULL, 0, 0);
        return msg;
    }
    HWND owner = NULL;
    HMENU menu = NULL;
    int posted_seen = 0;
    bool quit_at_second_post = false;
    std::vector<WPARAM> commands;
    std::vector<UINT> menu_notices;
    TPMPARAMS params = {sizeof(TPMPARAMS), {0, 0, 0, 0}};
};

TEST_F(Modal, ABoxDeliversPostedMessagesWhileOpen) {
    PostMessageW(owner, WM_USER, 0, 0);
    answer_next_box(IDCANCEL, [&] {
        PostMessageW(owner, WM_USER, 0, 0);
        let_the_program_run();
    });
    EXPECT_EQ(MessageBoxW(NULL, TEXT("t"), TEXT("c"), MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(posted_seen, 2) << "both posted messages were delivered by the box's loop";
}

TEST_F(Modal, QuitEndsABoxAndIsPostedAgainForTheOuterLoop) {
    PostMessageW(owner, WM_USER, 0, 0);
    PostQuitMessage(5);
    EXPECT_UNSETTLED_ON_WINDOWS("a box that WM_QUIT ended gives IDOK on Wine, 0 on the stand-in",
                                MessageBoxW(NULL, TEXT("t"), TEXT("c"), MB_OK), 0, IDOK);
    EXPECT_EQ(posted_seen, 1) << "posted messages before the quit were delivered";
    MSG msg = next_message();
    EXPECT_EQ(msg.message, (UINT)WM_QUIT) << "posted again";
    EXPECT_EQ(msg.wParam, (WPARAM)5);
}

TEST_F(Modal, ABoxWithADestroyedOwnerIsNotShown) {
    HWND gone = own_window(default_proc);
    destroy(gone);
    EXPECT_WINE_DIFFERS("Wine gives -1 for a box whose owner is gone (the documentation: 0 "
                        "for a failure)",
                        MessageBoxW(gone, TEXT("t"), TEXT("c"), MB_OK), 0, -1);
}

TEST_F(Modal, APickIsPostedAsWmCommandAfterTheMenuClosed) {
    SetForegroundWindow(owner);
    answer_next_popup(0x100, 'Q');
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 30, 40, owner, &params));
    EXPECT_TRUE(commands.empty()) << "not sent while the menu is open";
    MSG queued = next_message();
    EXPECT_TRUE(queued.hwnd == owner && queued.message == WM_COMMAND && queued.wParam == 0x100 &&
                queued.lParam == 0)
        << "message " << queued.message << " wParam " << queued.wParam;
    EXPECT_FALSE(message_waiting());
}

TEST_F(Modal, ADismissedMenuPostsNothingAndTheOwnerHearsTheMenuLoop) {
    SetForegroundWindow(owner);
    answer_next_popup(0);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 0, 0, owner, NULL));
    EXPECT_FALSE(message_waiting()) << "nothing posted";
    EXPECT_EQ(menu_notices,
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
}

TEST_F(Modal, AnOpenMenuDeliversPostedMessagesAndEndsAtQuit) {
    SetForegroundWindow(owner);
    quit_at_second_post = true;
    PostMessageW(owner, WM_USER, 0, 0);
    answer_next_popup(0x101, 'C', [&] {
        PostMessageW(owner, WM_USER, 0, 0); // its handler asks to quit
        let_the_program_run();
    });
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params));
    EXPECT_EQ(posted_seen, 2);
    MSG msg = next_message();
    EXPECT_WINE_DIFFERS("Wine's popup menu swallows a WM_QUIT that comes while it is open and "
                        "takes the pick (Windows: a quit breaks every modal loop and is left "
                        "for the loop outside)",
                        msg.message, (UINT)WM_QUIT, (UINT)WM_COMMAND);
    EXPECT_FALSE(message_waiting());
}

TEST_F(Modal, MenusRefuseUnknownMenusAndBadPlacement) {
    EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(0x77), 0, 0, 0, owner, &params));
    SetForegroundWindow(owner);
    TPMPARAMS wrong = {19, {0, 0, 0, 0}};
    if (!on_hosted())
        answer_next_popup(0);
    EXPECT_UNSETTLED_ON_WINDOWS("Wine opens the menu with a TPMPARAMS of the wrong size, the "
                                "stand-in refuses it",
                                TrackPopupMenuEx(menu, 0, 0, 0, owner, &wrong), FALSE, TRUE);
}

} // namespace
