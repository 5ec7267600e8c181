// The hosted viewer chain: joining, leaving at the head and further down,
// and the ready-made foreign members the scenario tests put around the program.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

using hosted::ViewerBehaviour;

// A member written out by hand, keeping what it saw.
struct Member {
    HWND window = NULL;
    HWND next = NULL;
    std::vector<UINT> seen;
    std::vector<std::pair<WPARAM, LPARAM>> chain_notices;
};

class Chain : public DesktopTest {
  protected:
    HWND make_member(Member *member) {
        member->window = make_window([member](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_DRAWCLIPBOARD) {
                member->seen.push_back(m);
                if (member->next != NULL)
                    SendMessageW(member->next, m, wp, lp);
                return 0;
            }
            if (m == WM_CHANGECBCHAIN) {
                member->chain_notices.emplace_back(wp, lp);
                if (reinterpret_cast<HWND>(wp) == member->next)
                    member->next = reinterpret_cast<HWND>(lp);
                else if (member->next != NULL)
                    SendMessageW(member->next, m, wp, lp);
                return 0;
            }
            return DefWindowProcW(w, m, wp, lp);
        });
        return member->window;
    }
};

TEST_F(Chain, JoiningReturnsTheFormerHeadAndSendsWmDrawClipboardBeforeReturning) {
    Member a, b;
    make_member(&a);
    make_member(&b);
    a.next = SetClipboardViewer(a.window);
    EXPECT_EQ(a.next, (HWND)NULL) << "the first member has no successor";
    EXPECT_EQ(a.seen.size(), 1u) << "the new viewer examines the clipboard at once";
    b.next = SetClipboardViewer(b.window);
    EXPECT_EQ(b.next, a.window);
    EXPECT_EQ(hosted::clipboard_viewer(), b.window);
    EXPECT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(a.seen.size(), 1u)
        << "the joining notice cannot go on: the successor is not known before the return";
}

TEST_F(Chain, EveryChangeReachesTheHeadAndGoesDownTheChain) {
    Member a, b;
    make_member(&a);
    make_member(&b);
    a.next = SetClipboardViewer(a.window);
    b.next = SetClipboardViewer(b.window);
    ASSERT_TRUE(hosted::foreign_copy_text(NULL, u"change"));
    EXPECT_EQ(b.seen.size(), 2u);
    EXPECT_EQ(a.seen.size(), 2u);
}

TEST_F(Chain, TheHeadLeavingIsHandledWithoutAMessage) {
    Member a, b;
    make_member(&a);
    make_member(&b);
    a.next = SetClipboardViewer(a.window);
    b.next = SetClipboardViewer(b.window);
    EXPECT_TRUE(ChangeClipboardChain(b.window, b.next));
    EXPECT_EQ(hosted::clipboard_viewer(), a.window) << "its follower takes its place";
    EXPECT_TRUE(a.chain_notices.empty()) << "Wine sends no WM_CHANGECBCHAIN for the head";
    EXPECT_TRUE(b.chain_notices.empty());
}

TEST_F(Chain, AMemberFurtherDownLeavingIsAnnouncedToTheHead) {
    Member a, b, c;
    make_member(&a);
    make_member(&b);
    make_member(&c);
    a.next = SetClipboardViewer(a.window);
    b.next = SetClipboardViewer(b.window);
    c.next = SetClipboardViewer(c.window); // chain: c, b, a
    ChangeClipboardChain(a.window, a.next);
    ASSERT_EQ(c.chain_notices.size(), 1u) << "the head is told";
    EXPECT_EQ(c.chain_notices[0].first, reinterpret_cast<WPARAM>(a.window));
    EXPECT_EQ(c.chain_notices[0].second, (LPARAM)0) << "a was the last member";
    EXPECT_EQ(b.chain_notices.size(), 1u) << "passed on by c";
    EXPECT_EQ(b.next, (HWND)NULL) << "b took a's follower";
    EXPECT_EQ(hosted::clipboard_viewer(), c.window);
}

TEST_F(Chain, LeavingAnEmptyChainOrWithBadHandles) {
    Member a;
    make_member(&a);
    EXPECT_TRUE(ChangeClipboardChain(a.window, NULL)) << "nobody to tell";
    EXPECT_TRUE(a.chain_notices.empty());
    HWND gone = make_window(default_proc);
    hosted::destroy_window(gone);
    EXPECT_FALSE(ChangeClipboardChain(gone, NULL));
    EXPECT_FALSE(ChangeClipboardChain(a.window, gone));
    EXPECT_EQ(SetClipboardViewer(gone), (HWND)NULL);
    EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
}

TEST_F(Chain, DestroyingTheHeadLosesTheChain) {
    Member a, b;
    make_member(&a);
    make_member(&b);
    a.next = SetClipboardViewer(a.window);
    b.next = SetClipboardViewer(b.window);
    hosted::destroy_window(b.window);
    EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
    ASSERT_TRUE(hosted::foreign_copy_text(NULL, u"unseen"));
    EXPECT_EQ(a.seen.size(), 1u) << "only its own joining notice";
}

TEST_F(Chain, ReadyMadeMembersBehaveAsTold) {
    struct Row {
        ViewerBehaviour upper;
        int lower_draws; // for one change after both joined
    } rows[] = {
        {ViewerBehaviour::Forwards, 2},
        {ViewerBehaviour::Forgets, 1},
        {ViewerBehaviour::LeavesInForward, 2},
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
        if (row.upper == ViewerBehaviour::LeavesInForward) {
            EXPECT_EQ(hosted::clipboard_viewer(), lower) << "it left from the head";
            EXPECT_EQ(hosted::foreign_viewer_next(upper), (HWND)NULL);
        }
    }
}

TEST_F(Chain, AMemberLeavingInTheMiddleOfAForwardTellsTheHeadNestedInTheSend) {
    Member head;
    make_member(&head);
    HWND leaver = hosted::create_foreign_viewer(ViewerBehaviour::LeavesInForward);
    HWND last = hosted::create_foreign_viewer(ViewerBehaviour::Forwards);
    hosted::foreign_viewer_join(last);
    hosted::foreign_viewer_join(leaver);
    head.next = SetClipboardViewer(head.window); // chain: head, leaver, last
    ASSERT_TRUE(hosted::foreign_copy_text(NULL, u"change"));
    ASSERT_EQ(head.chain_notices.size(), 1u) << "told while its own forward was running";
    EXPECT_EQ(head.next, last) << "the leaver's follower took its place";
    EXPECT_EQ(hosted::foreign_viewer_draws(last), 2) << "this change still reached the last";
    int depth_of_notice = -1;
    for (const hosted::MessageRecord &record : hosted::messages_of(head.window)) {
        if (record.message == WM_CHANGECBCHAIN)
            depth_of_notice = record.depth;
    }
    EXPECT_GE(depth_of_notice, 2) << "nested inside the head's WM_DRAWCLIPBOARD";
}

} // namespace
