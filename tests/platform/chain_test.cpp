// The viewer chain: joining, leaving at the head and further down, a member
// leaving while a notification goes down, members on both threads.
#include "clipboard_helpers.h"

using namespace platform_test;

namespace {

// A member written out by hand, keeping what it saw.
struct Member {
    HWND window = NULL;
    HWND next = NULL;
    int draws = 0;
    bool leave_in_next_forward = false; // leaves the chain, then passes that change on
    bool forwarding = false;            // inside its own WM_DRAWCLIPBOARD
    std::vector<std::pair<WPARAM, LPARAM>> chain_notices;
    std::vector<bool> notices_while_forwarding;
};

LRESULT member_proc(Member *member, HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DRAWCLIPBOARD) {
        ++member->draws;
        member->forwarding = true;
        HWND next = member->next;
        if (member->leave_in_next_forward) {
            member->leave_in_next_forward = false;
            ChangeClipboardChain(w, next);
            member->next = NULL;
        }
        if (next != NULL)
            SendMessageW(next, m, wp, lp);
        member->forwarding = false;
        return 0;
    }
    if (m == WM_CHANGECBCHAIN) {
        member->chain_notices.emplace_back(wp, lp);
        member->notices_while_forwarding.push_back(member->forwarding);
        if (reinterpret_cast<HWND>(wp) == member->next)
            member->next = reinterpret_cast<HWND>(lp);
        else if (member->next != NULL)
            SendMessageW(member->next, m, wp, lp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

class Chain : public PlatformTest {
  protected:
    // A member of the program's side (the test thread).
    void make_own(Member *member) {
        member->window = own_window([member](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return member_proc(member, w, m, wp, lp);
        });
    }
    // A member of another program (its own thread).
    void make_other(Member *member) {
        member->window = other_window([member](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return member_proc(member, w, m, wp, lp);
        });
    }
    // The member joins on its own thread and keeps the former head.
    void join(Member *member, bool own) {
        if (own)
            member->next = SetClipboardViewer(member->window);
        else
            as_other([member] { member->next = SetClipboardViewer(member->window); });
        settle();
    }
};

TEST_F(Chain, JoiningReturnsTheFormerHeadAndSendsWmDrawClipboardBeforeReturning) {
    Member a, b;
    make_other(&a);
    make_own(&b);
    int draws_at_return = -1;
    as_other([&] {
        a.next = SetClipboardViewer(a.window);
        draws_at_return = a.draws;
    });
    EXPECT_EQ(a.next, (HWND)NULL) << "the first member has no successor";
    EXPECT_EQ(draws_at_return, 1) << "the new viewer examines the clipboard at once";
    b.next = SetClipboardViewer(b.window);
    EXPECT_EQ(b.draws, 1);
    settle();
    EXPECT_EQ(b.next, a.window);
    EXPECT_EQ(clipboard_viewer(), b.window);
    EXPECT_EQ(a.draws, 1)
        << "the joining notice cannot go on: the successor is not known before the return";
}

TEST_F(Chain, EveryChangeReachesTheHeadAndGoesDownTheChain) {
    Member a, b, c;
    make_other(&a);
    make_own(&b);
    make_other(&c);
    join(&a, false);
    join(&b, true);
    join(&c, false); // chain: c, b, a
    ASSERT_TRUE(other_copies_text(NULL, TEXT("change")));
    settle();
    EXPECT_EQ(c.draws, 2);
    EXPECT_EQ(b.draws, 2);
    EXPECT_EQ(a.draws, 2);
}

TEST_F(Chain, TheHeadLeavingIsHandledWithoutAMessage) {
    Member a, b;
    make_other(&a);
    make_own(&b);
    join(&a, false);
    join(&b, true);
    EXPECT_TRUE(ChangeClipboardChain(b.window, b.next));
    settle();
    EXPECT_EQ(clipboard_viewer(), a.window) << "its follower takes its place";
    EXPECT_TRUE(a.chain_notices.empty()) << "no WM_CHANGECBCHAIN for the head";
    EXPECT_TRUE(b.chain_notices.empty());
}

TEST_F(Chain, AMemberFurtherDownLeavingIsAnnouncedToTheHead) {
    Member a, b, c;
    make_own(&a);
    make_other(&b);
    make_own(&c);
    join(&a, true);
    join(&b, false);
    join(&c, true); // chain: c, b, a
    EXPECT_TRUE(ChangeClipboardChain(a.window, a.next));
    settle();
    ASSERT_EQ(c.chain_notices.size(), 1u) << "the head is told";
    EXPECT_EQ(c.chain_notices[0].first, reinterpret_cast<WPARAM>(a.window));
    EXPECT_EQ(c.chain_notices[0].second, (LPARAM)0) << "a was the last member";
    EXPECT_EQ(b.chain_notices.size(), 1u) << "passed on by c";
    EXPECT_EQ(b.next, (HWND)NULL) << "b took a's follower";
    EXPECT_EQ(clipboard_viewer(), c.window);
}

TEST_F(Chain, LeavingAnEmptyChainOrWithBadHandles) {
    Member a;
    make_own(&a);
    EXPECT_TRUE(ChangeClipboardChain(a.window, NULL)) << "nobody to tell";
    EXPECT_TRUE(a.chain_notices.empty());
    HWND gone = own_window(default_proc);
    destroy(gone);
    EXPECT_FALSE(ChangeClipboardChain(gone, NULL));
    EXPECT_FALSE(ChangeClipboardChain(a.window, gone));
    EXPECT_EQ(SetClipboardViewer(gone), (HWND)NULL);
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL);
}

TEST_F(Chain, DestroyingTheHeadLosesTheChain) {
    Member a, b;
    make_other(&a);
    make_own(&b);
    join(&a, false);
    join(&b, true);
    destroy(b.window);
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL);
    ASSERT_TRUE(other_copies_text(NULL, TEXT("unseen")));
    settle();
    EXPECT_EQ(a.draws, 1) << "only its own joining notice";
}

TEST_F(Chain, AMemberLeavingInTheMiddleOfAForwardTellsTheHeadWhileItForwards) {
    Member head, leaver, last;
    make_own(&head);
    make_other(&leaver);
    make_other(&last);
    join(&last, false);
    join(&leaver, false);
    join(&head, true); // chain: head, leaver, last
    leaver.leave_in_next_forward = true;
    ASSERT_TRUE(other_copies_text(NULL, TEXT("change")));
    settle();
    ASSERT_EQ(head.chain_notices.size(), 1u);
    EXPECT_TRUE(head.notices_while_forwarding[0]) << "told while its own forward was running";
    EXPECT_EQ(head.next, last.window) << "the leaver's follower took its place";
    EXPECT_EQ(last.draws, 2) << "this change still reached the last";
    EXPECT_EQ(clipboard_viewer(), head.window);
}

} // namespace
