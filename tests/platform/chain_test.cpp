// The viewer chain: joining, leaving at the head and further down, a member
// leaving while a notification goes down, members on both threads.
#include <stdio.h>

#include <algorithm>
#include <ostream>

#include "../support/chain_member.h"
#include "clipboard_helpers.h"

using namespace platform_test;

namespace {

using support::ChainMember;

class Chain : public PlatformTest {
  protected:
    // A member of the program's side (the test thread).
    void make_own(ChainMember *member) {
        member->window = own_window([member](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return support::chain_member_proc(member, w, m, wp, lp);
        });
    }
    // A member of another program (its own thread).
    void make_other(ChainMember *member) {
        member->window = other_window([member](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return support::chain_member_proc(member, w, m, wp, lp);
        });
    }
    // The member joins on its own thread and keeps the former head.
    void join(ChainMember *member, bool own) {
        if (own)
            member->next = SetClipboardViewer(member->window);
        else
            as_other([member] { member->next = SetClipboardViewer(member->window); });
        settle();
    }
};

TEST_F(Chain, JoiningReturnsTheFormerHeadAndSendsWmDrawClipboardBeforeReturning) {
    ChainMember a, b;
    make_other(&a);
    make_own(&b);
    int draws_at_return = -1;
    as_other([&] {
        a.next = SetClipboardViewer(a.window);
        draws_at_return = a.draws();
    });
    EXPECT_EQ(a.next, (HWND)NULL) << "the first member has no successor";
    EXPECT_EQ(draws_at_return, 1) << "the new viewer examines the clipboard at once";
    b.next = SetClipboardViewer(b.window);
    EXPECT_EQ(b.draws(), 1);
    settle();
    EXPECT_EQ(b.next, a.window);
    EXPECT_EQ(clipboard_viewer(), b.window);
    EXPECT_EQ(a.draws(), 1)
        << "the joining notice cannot go on: the successor is not known before the return";
}

TEST_F(Chain, EveryChangeReachesTheHeadAndGoesDownTheChain) {
    ChainMember a, b, c;
    make_other(&a);
    make_own(&b);
    make_other(&c);
    join(&a, false);
    join(&b, true);
    join(&c, false); // chain: c, b, a
    ASSERT_TRUE(other_copies_text(NULL, TEXT("change")));
    settle();
    EXPECT_EQ(c.draws(), 2);
    EXPECT_EQ(b.draws(), 2);
    EXPECT_EQ(a.draws(), 2);
}

TEST_F(Chain, TheHeadLeavingIsHandledWithoutAMessage) {
    ChainMember a, b;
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
    ChainMember a, b, c;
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
    ChainMember a;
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
    ChainMember a, b;
    make_other(&a);
    make_own(&b);
    join(&a, false);
    join(&b, true);
    destroy(b.window);
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL);
    ASSERT_TRUE(other_copies_text(NULL, TEXT("unseen")));
    settle();
    EXPECT_EQ(a.draws(), 1) << "only its own joining notice";
}

TEST_F(Chain, AMemberLeavingInTheMiddleOfAForwardTellsTheHeadWhileItForwards) {
    ChainMember head, leaver, last;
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
    EXPECT_EQ(last.draws(), 2) << "this change still reached the last";
    EXPECT_EQ(clipboard_viewer(), head.window);
}

// A member that passes every change on as the program does (a send that
// handles what is sent to its thread while it waits, given up after 1 s,
// with its window as the mark in lParam of a notice that carries none), and
// records each notice: the clipboard's number, the number of the change it
// was passing on at that moment (0: none), and lParam.
struct Heard {
    DWORD sequence;
    DWORD passing;
    LPARAM lparam;
    bool operator==(const Heard &other) const {
        return sequence == other.sequence && passing == other.passing && lparam == other.lparam;
    }
};

std::ostream &operator<<(std::ostream &out, const Heard &heard) {
    return out << "{number " << heard.sequence << ", passing " << heard.passing << ", lParam "
               << heard.lparam << "}";
}

struct Forwarder {
    HWND window = NULL;
    HWND next = NULL;
    DWORD passing = 0;
    std::vector<Heard> heard;
};

LRESULT forwarder_proc(Forwarder *member, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_DRAWCLIPBOARD)
        return DefWindowProcW(window, message, wparam, lparam);
    DWORD sequence = GetClipboardSequenceNumber();
    member->heard.push_back(Heard{sequence, member->passing, lparam});
    if (member->next == NULL || sequence == member->passing)
        return 0; // this change's notice came round: it goes no further
    DWORD outer = member->passing;
    member->passing = sequence;
    DWORD_PTR result;
    SendMessageTimeoutW(member->next, message, wparam, lparam != 0 ? lparam : (LPARAM)window,
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, 1000, &result);
    member->passing = outer;
    return 0;
}

class Circle : public Chain {
  protected:
    // The forwarder on the test thread heads the chain, `behind` (another
    // program) follows it.
    void SetUp() override {
        Chain::SetUp();
        make_other(&behind);
        join(&behind, false);
        head.window = own_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return forwarder_proc(&head, w, m, wp, lp);
        });
        head.next = SetClipboardViewer(head.window);
        settle();
        ASSERT_EQ(head.next, behind.window);
        head.heard.clear();
        drawn = behind.draws();
    }
    Forwarder head;
    ChainMember behind;
    int drawn = 0;
};

// The member behind follows the head too (it missed the head's leave, or
// joined again in front of it): a change's notice goes round, and comes back
// to the head while it still waits inside its send, with the same number.
TEST_F(Circle, ANoticeThatComesRoundReachesTheMemberInsideItsOwnForward) {
    behind.next = head.window;
    ASSERT_TRUE(other_copies_text(NULL, TEXT("round")));
    settle();
    ASSERT_EQ(head.heard.size(), 2u);
    DWORD change = head.heard[0].sequence;
    EXPECT_EQ(head.heard[0], (Heard{change, 0, 0}))
        << "the platform's notice came inside a forward, or carries something in lParam";
    EXPECT_EQ(head.heard[1], (Heard{change, change, (LPARAM)head.window}))
        << "it came back after the forward, with another number, or without the mark";
    EXPECT_EQ(behind.draws() - drawn, 1);
    EXPECT_EQ(behind.sequences.back(), change) << "every member reads one number for one change";
    EXPECT_EQ(GetClipboardSequenceNumber(), change);
    behind.next = NULL;
}

// A member that rewrites the clipboard inside its notice: the new change's
// notice comes to the head while it still waits inside its send of the first
// one, with a new number; passed on, it reaches that member too. (Here the
// member answers only once the head has the new notice. One that answers at
// once may have its answer taken first on Wine: the new notice then comes
// after the send, which the program takes as well.)
TEST_F(Circle, AChangeMadeInsideANoticeReachesTheHeadInsideItsForwardWithANewNumber) {
    behind.on_change = [this](HWND window) {
        if (clipboard_text() != TEXT("first"))
            return;
        if (OpenClipboard(window)) {
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, text_block(TEXT("second")));
            CloseClipboard();
        }
        EXPECT_TRUE(take_sent_messages_until([this] { return head.heard.size() == 2; }, 5000))
            << "the head was not told of the rewrite while it waited for the answer";
    };
    ASSERT_TRUE(other_copies_text(NULL, TEXT("first")));
    settle();
    EXPECT_EQ(clipboard_text(), TEXT("second"));
    ASSERT_EQ(head.heard.size(), 2u);
    DWORD first = head.heard[0].sequence, second = head.heard[1].sequence;
    EXPECT_EQ(head.heard[0].passing, 0u);
    EXPECT_EQ(head.heard[1].passing, first) << "the rewrite's notice came after the forward";
    EXPECT_GT(second, first) << "a new change, a new number";
    EXPECT_EQ(head.heard[1].lparam, 0) << "the platform's notice carries something in lParam";
    EXPECT_EQ(behind.sequences, (std::vector<DWORD>{behind.sequences[0], first, second}));
    EXPECT_EQ(behind.came_round, 0);
}

// A member that joins again at the head follows the member that headed the
// chain until then; the platform names it as the head at once.
TEST_F(Circle, AMemberThatJoinsAgainAtTheHeadIsTheHeadAndFollowsTheFormerOne) {
    as_other([this] { support::join_again_at_the_head(&behind); });
    settle();
    EXPECT_EQ(clipboard_viewer(), behind.window);
    EXPECT_EQ(behind.next, head.window);
    EXPECT_EQ(behind.draws() - drawn, 1) << "its joining notice";
    EXPECT_EQ(head.heard.size(), 0u) << "the joining notice went to its former successor, none";
    ASSERT_TRUE(ChangeClipboardChain(behind.window, NULL)); // the head leaves: no circle
    settle();
    EXPECT_EQ(clipboard_viewer(), (HWND)NULL);
}

} // namespace

// ---- Clipboard format listeners, beside the chain ----------------------------

namespace {

const UINT copy_now = WM_USER + 0x51; // the other program copies when it takes this
const UINT all_heard = WM_USER + 0x52;

class Listener : public PlatformTest {
  protected:
    // A window of the test thread that hears of changes both ways, and the
    // order in which the two notices came: 'D' WM_DRAWCLIPBOARD, 'U'
    // WM_CLIPBOARDUPDATE.
    void SetUp() override {
        PlatformTest::SetUp();
        window = own_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_DRAWCLIPBOARD) {
                heard += 'D';
                heard_at.push_back(now_ms());
                wake_the_loop(w);
                return 0;
            }
            if (m == WM_CLIPBOARDUPDATE) {
                heard += 'U';
                heard_at.push_back(now_ms());
                update_params.emplace_back(wp, lp);
                wake_the_loop(w);
                return 0;
            }
            if (m == WM_TIMER || m == all_heard) {
                loop_done = true;
                return 0;
            }
            return DefWindowProcW(w, m, wp, lp);
        });
        copier = other_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m != copy_now)
                return DefWindowProcW(w, m, wp, lp);
            if (OpenClipboard(w)) {
                EmptyClipboard();
                SetClipboardData(CF_UNICODETEXT, text_block(TEXT("copied")));
                CloseClipboard();
            }
            return 0;
        });
    }
    // A sent notice is handled inside GetMessageW, which then waits on for a
    // posted message: one is posted once every notice awaited came.
    void wake_the_loop(HWND w) {
        if (awaited > 0 && heard.size() == awaited)
            PostMessageW(w, all_heard, 0, 0);
    }
    // Delivers what is posted to the test thread until `count` notices came
    // and the message saying so was taken (or 2 s passed).
    void take_notices(size_t count) {
        awaited = count;
        loop_done = false;
        SetTimer(window, 1, 2000, NULL);
        MSG msg;
        while (!loop_done && GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
        KillTimer(window, 1);
        awaited = 0;
    }
    HWND window = NULL;
    HWND copier = NULL;
    std::string heard;
    std::vector<DWORD> heard_at;
    std::vector<std::pair<WPARAM, LPARAM>> update_params;
    bool loop_done = false;
    size_t awaited = 0;
};

TEST_F(Listener, IsToldOfEveryChangeByAPostedMessageUntilRemoved) {
    ASSERT_TRUE(AddClipboardFormatListener(window));
    EXPECT_FALSE(AddClipboardFormatListener(window)) << "a window is listed once";
    DWORD sequence = GetClipboardSequenceNumber();
    ASSERT_TRUE(other_copies_text(NULL, TEXT("first")));
    EXPECT_NE(GetClipboardSequenceNumber(), sequence) << "the change moved the number";
    EXPECT_EQ(heard, "") << "not sent: posted";
    EXPECT_TRUE(message_waiting());
    take_notices(1);
    ASSERT_TRUE(other_copies_text(NULL, TEXT("second")));
    take_notices(2);
    EXPECT_EQ(heard, "UU");
    EXPECT_EQ(update_params, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(RemoveClipboardFormatListener(window));
    EXPECT_FALSE(RemoveClipboardFormatListener(window)) << "no longer a listener";
    ASSERT_TRUE(other_copies_text(NULL, TEXT("third")));
    settle();
    EXPECT_FALSE(message_waiting()) << "told after it was removed";
    HWND gone = own_window(default_proc);
    destroy(gone);
    EXPECT_FALSE(AddClipboardFormatListener(gone));
}

// A window both in the chain and a listener hears of each change twice: the
// chain's notice is sent, the listener's posted. Which it handles first
// depends on how its thread takes its messages.
TEST_F(Listener, AChangeTellsBothTheChainAndTheListenersInAnOrderTheQueueDecides) {
    ASSERT_EQ(SetClipboardViewer(window), (HWND)NULL);
    ASSERT_TRUE(AddClipboardFormatListener(window));
    settle();
    std::string orders;
    int update_first = 0;
    DWORD widest_gap = 0;
    const int changes = 20;
    for (int i = 0; i < changes; ++i) {
        heard.clear();
        heard_at.clear();
        // Copied on the other program's thread while this one waits for messages.
        PostMessageW(copier, copy_now, 0, 0);
        take_notices(2);
        ASSERT_EQ(heard.size(), 2u) << "change " << i << ": heard " << heard;
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 'D'), 1) << heard;
        update_first += heard[0] == 'U';
        widest_gap = std::max(widest_gap, heard_at[1] - heard_at[0]);
        orders += heard + " ";
    }
    printf("    %s: of %d changes, %d with the listener's notice first, the two at most %lu ms "
           "apart: %s\n",
           platform_name(), changes, update_first, (unsigned long)widest_gap, orders.c_str());
    note_difference(Difference::StandInLacks,
                    "Wine hands the listener's posted notice over before the chain's sent one "
                    "now and then (1 to 7 of 20 changes seen); the stand-in, one thread, always "
                    "runs the send first",
                    __FILE__, __LINE__);
    if (on_hosted()) {
        EXPECT_EQ(update_first, 0);
    }
    RemoveClipboardFormatListener(window);
    ChangeClipboardChain(window, NULL);
}

} // namespace
