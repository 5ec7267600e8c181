// The hosted desktop's ready-made foreign chain members, which the scenario
// tests put around the program. The rules of the chain itself are in
// tests/platform, run on both platforms.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

using hosted::ViewerBehaviour;

class ReadyMadeMembers : public DesktopTest {};

// Host only: the desktop's ready-made members.
TEST_F(ReadyMadeMembers, BehaveAsTold) {
    struct Row {
        ViewerBehaviour upper;
        int lower_draws; // for one change after both joined
    } rows[] = {
        {ViewerBehaviour::Forwards, 2},
        {ViewerBehaviour::Forgets, 1},
        {ViewerBehaviour::LeavesInForward, 2},
        {ViewerBehaviour::ForwardsLater, 1}, // the notice waits in its queue
    };
    for (const Row &row : rows) {
        hosted::reset_desktop();
        HWND lower = hosted::create_foreign_viewer(ViewerBehaviour::Forwards);
        HWND upper = hosted::create_foreign_viewer(row.upper);
        hosted::foreign_viewer_join(lower);
        hosted::foreign_viewer_join(upper);
        EXPECT_EQ(hosted::foreign_viewer_next(upper), lower);
        ASSERT_TRUE(hosted::foreign_copy_text(NULL, u"change"));
        EXPECT_EQ(hosted::foreign_viewer_draws(upper), 2) << static_cast<int>(row.upper);
        EXPECT_EQ(hosted::foreign_viewer_draws(lower), row.lower_draws)
            << static_cast<int>(row.upper);
        if (row.upper == ViewerBehaviour::ForwardsLater) {
            MSG msg;
            ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
            DispatchMessageW(&msg);
            EXPECT_EQ(hosted::foreign_viewer_draws(lower), 2) << "passed on once dispatched";
        }
        if (row.upper == ViewerBehaviour::LeavesInForward) {
            EXPECT_EQ(hosted::clipboard_viewer(), lower) << "it left from the head";
            EXPECT_EQ(hosted::foreign_viewer_next(upper), (HWND)NULL);
        }
    }
}

} // namespace
