// The viewer chain: vorlent's place in it while members join, leave, forget
// to forward, vanish, and while the watching is switched off and on.
#include "scenario.h"

#include <algorithm>

using namespace scenario;
using hosted::ViewerBehaviour;

namespace {

using scenario::operator<<;

// Picks one kind of message out of what the log holds for a window. Records of a message being
// posted are left out, and the rest keep the log's order, which callers rely on when they index
// the result (notices[0], passed[1]). Nothing here resets the log, so a test that counts from a
// given moment calls clear_message_log first.
std::vector<hosted::MessageRecord> received(HWND window, UINT message) {
    std::vector<hosted::MessageRecord> out;
    for (const auto &record : hosted::messages_of(window))
        if (record.message == message && record.via != hosted::Via::Posted)
            out.push_back(record);
    return out;
}

// Counts rather than searches, so that a window linked into the chain twice gives 2 and fails a
// check for exactly one. Each comparison adds 0 or 1.
size_t count_in(const std::vector<HWND> &walk, HWND window) {
    size_t n = 0;
    for (HWND member : walk)
        n += member == window;
    return n;
}

// A member that passes clipboard changes on but swallows every chain notice,
// so a member that leaves behind it is never heard of downstream.
HWND deaf_next = NULL;
LRESULT CALLBACK deaf_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DRAWCLIPBOARD) {
        if (deaf_next != NULL)
            SendMessageW(deaf_next, WM_DRAWCLIPBOARD, wparam, lparam);
        return 0;
    }
    // Answered here without a send to deaf_next. That keeps the notice from vorlent when vorlent
    // is the next member, while changes still reach it through the branch above.
    if (message == WM_CHANGECBCHAIN)
        return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

// Must run after vorlent has joined if the member is to stand in front of it, since
// SetClipboardViewer puts the newcomer at the head and returns the former head. The link lives in
// the one global deaf_next, so a second deaf member at the same time would overwrite the first
// one's successor.
HWND join_deaf_member() {
    HWND window = hosted::create_foreign_window(u"deaf member", u"deaf", deaf_proc);
    deaf_next = SetClipboardViewer(window);
    add_custom_member(window, &deaf_next);
    return window;
}

// A member that, on the first change after it joined, leaves the chain and
// then still passes that change on to its former successor.
struct Leaver {
    HWND window = NULL;
    // NULL both when nobody follows and once it has left, so a member that is out of the chain
    // passes nothing more on.
    HWND next = NULL;
    bool armed = false;
    // Counts each change notice it gets, even after leaving. Tests compare it with an earlier
    // reading, not with a fixed number.
    int draws = 0;
};

// The window procedure and add_custom_member both get references into the caller's Leaver, so that
// object has to outlive the run. The test keeps it as a local that lives past run_program.
void join_leaver(Leaver &leaver) {
    leaver.window = desktop_test::make_window(
        [&leaver](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_DRAWCLIPBOARD) {
                ++leaver.draws;
                // Read before leaving, because the member's own link is cleared below and the
                // former successor must still be told of this change.
                HWND next = leaver.next;
                if (leaver.armed) {
                    // Cleared before the call that leaves, so a notice arriving inside that call
                    // cannot make it leave a second time.
                    leaver.armed = false;
                    // The leaving is announced with WM_CHANGECBCHAIN while the sender of this
                    // change notice still waits for its SendMessageW to return. This is how the
                    // test gets a chain notice nested inside vorlent's forward.
                    ChangeClipboardChain(window, next);
                    leaver.next = NULL;
                }
                if (next != NULL)
                    SendMessageW(next, WM_DRAWCLIPBOARD, wparam, lparam);
                return 0;
            }
            if (message == WM_CHANGECBCHAIN) {
                // The usual rule for a chain member: if the window that leaves is its own
                // successor, it takes over the follower and stops there. Otherwise it hands the
                // notice on unchanged, so that the member in front of the leaving window can
                // relink.
                if ((HWND)wparam == leaver.next)
                    leaver.next = (HWND)lparam;
                else if (leaver.next != NULL)
                    SendMessageW(leaver.next, WM_CHANGECBCHAIN, wparam, lparam);
                return 0;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        },
        u"leaver");
    leaver.next = SetClipboardViewer(leaver.window);
    // Armed only after joining, so a change notice that comes inside SetClipboardViewer is counted
    // in draws but does not make the member leave at once.
    leaver.armed = true;
    add_custom_member(leaver.window, &leaver.next);
}

using ChainTest = Scenario;

// Queues two steps and checks nothing itself. The steps run inside run_program, after this
// function has returned, so they capture the pointers by value; callers pass string literals,
// which stay valid. The look is a step of its own, behind the copy.
void copy_and_expect_repair(const char16_t *broken, const char16_t *repaired) {
    step("copy a broken URL", [=] { hosted::foreign_copy_text(copier(), broken); });
    step("look", [=] {
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(repaired))
            << shown(hosted::clipboard_text());
        // The right text alone would not prove who wrote it; the owner shows that vorlent replaced
        // the copy.
        EXPECT_EQ(hosted::clipboard_owner(), main_window()) << "not repaired by vorlent";
    });
}

TEST_F(ChainTest, AloneInTheChain) {
    step("look, copy", [] {
        EXPECT_EQ(chain(), std::vector<HWND>{main_window()}) << describe(chain());
        hosted::clear_message_log();
        hosted::foreign_copy_text(copier(), u"ttp://alone");
    });
    step("look", [] {
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://alone"));
        for (const auto &record : hosted::message_log())
            if (record.message == WM_DRAWCLIPBOARD) {
                EXPECT_EQ(record.window, main_window()) << "a notice went to another window";
            }
        EXPECT_EQ(received(main_window(), WM_DRAWCLIPBOARD).size(), 2u)
            << "the copy and the replacement";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL) << describe(chain());
}

struct SuccessorCase {
    const char *label;
    bool last; // the successor was the last member; else a member follows it
};

class SuccessorLeaves : public ChainTest, public ::testing::WithParamInterface<SuccessorCase> {};

TEST_P(SuccessorLeaves, TheChainGoesOnAtTheFollower) {
    const bool last = GetParam().last;
    HWND follower = last ? NULL : join_viewer(ViewerBehaviour::Forwards);
    HWND successor = join_viewer(ViewerBehaviour::Forwards);
    step("the successor leaves", [=] {
        hosted::foreign_viewer_leave(successor);
        auto notices = received(main_window(), WM_CHANGECBCHAIN);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ((HWND)notices[0].wparam, successor);
        EXPECT_EQ((HWND)notices[0].lparam, follower);
        if (follower) {
            EXPECT_EQ(hosted::foreign_viewer_chain_notices(follower), 0)
                << "the notice was passed on";
        }
    });
    int follower_draws = 0, successor_draws = 0;
    step("look at the chain", [&] {
        successor_draws = hosted::foreign_viewer_draws(successor);
        std::vector<HWND> want{main_window()};
        if (follower) {
            want.push_back(follower);
            follower_draws = hosted::foreign_viewer_draws(follower);
        }
        EXPECT_EQ(chain(), want) << describe(chain());
    });
    copy_and_expect_repair(u"ttp://after", u"http://after");
    step("the follower heard of both changes", [&] {
        if (follower) {
            EXPECT_EQ(hosted::foreign_viewer_draws(follower), follower_draws + 2);
        }
        EXPECT_EQ(hosted::foreign_viewer_draws(successor), successor_draws)
            << "the member that left was told";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), follower ? std::vector<HWND>{follower} : std::vector<HWND>{})
        << describe(chain());
}

INSTANTIATE_TEST_SUITE_P(Members, SuccessorLeaves,
                         ::testing::Values(SuccessorCase{"followed", false},
                                           SuccessorCase{"last", true}),
                         ByLabel());

TEST_F(ChainTest, AMemberFurtherDownLeaves) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    HWND middle = join_viewer(ViewerBehaviour::Forwards);
    HWND successor = join_viewer(ViewerBehaviour::Forwards);
    step("the middle member leaves", [=] {
        hosted::foreign_viewer_leave(middle);
        auto passed = received(successor, WM_CHANGECBCHAIN);
        ASSERT_EQ(passed.size(), 1u) << "the notice did not reach the successor";
        EXPECT_EQ((HWND)passed[0].wparam, middle) << "wParam changed on the way";
        EXPECT_EQ((HWND)passed[0].lparam, last) << "lParam changed on the way";
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), successor, last}))
            << describe(chain());
    });
    step("the last member leaves", [=] {
        hosted::foreign_viewer_leave(last);
        auto passed = received(successor, WM_CHANGECBCHAIN);
        ASSERT_EQ(passed.size(), 2u);
        EXPECT_EQ((HWND)passed[1].wparam, last);
        EXPECT_EQ((HWND)passed[1].lparam, (HWND)NULL);
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), successor})) << describe(chain());
    });
    copy_and_expect_repair(u"ttp://x", u"http://x");
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), std::vector<HWND>{successor}) << describe(chain());
}

TEST_F(ChainTest, NoticeWithoutSuccessorGoesNowhere) {
    HWND leaving = hosted::create_foreign_window(u"stranger", u"a");
    HWND follower = hosted::create_foreign_window(u"stranger", u"b");
    auto notice = [=] {
        hosted::clear_message_log();
        EXPECT_EQ(SendMessageW(main_window(), WM_CHANGECBCHAIN, (WPARAM)leaving, (LPARAM)follower),
                  0);
        EXPECT_TRUE(hosted::messages_of(leaving).empty()) << "something was sent on";
        EXPECT_TRUE(hosted::messages_of(follower).empty()) << "something was sent on";
    };
    step("a notice while alone", notice);
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("a notice while off", notice);
    step("switch on", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    copy_and_expect_repair(u"ttp://still", u"http://still");
    close_step();
    EXPECT_EQ(run_program(), 0);
}

struct LeaverCase {
    const char *label;
    bool between; // a member between vorlent and the leaver
};

class MemberLeaves : public ChainTest, public ::testing::WithParamInterface<LeaverCase> {};

TEST_P(MemberLeaves, DuringOurForward) {
    const bool between = GetParam().between;
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    Leaver leaving;
    join_leaver(leaving);
    HWND leaver = leaving.window;
    HWND member = between ? join_viewer(ViewerBehaviour::Forwards) : NULL;
    int last_draws = 0, leaver_draws = 0;
    step("count", [&] {
        last_draws = hosted::foreign_viewer_draws(last);
        leaver_draws = leaving.draws;
    });
    copy_and_expect_repair(u"ttp://during", u"http://during");
    step("look at the chain", [&] {
        std::vector<HWND> want{main_window()};
        if (member)
            want.push_back(member);
        want.push_back(last);
        EXPECT_EQ(chain(), want) << describe(chain());
        bool nested = false;
        for (const auto &record : received(main_window(), WM_CHANGECBCHAIN))
            nested |= record.depth > 1 && (HWND)record.wparam == leaver;
        EXPECT_TRUE(nested) << "the notice did not arrive inside the forward";
        // The copy (passed on by the leaver) and the replacement.
        EXPECT_EQ(hosted::foreign_viewer_draws(last), last_draws + 2);
        EXPECT_EQ(leaving.draws, leaver_draws + 1);
    });
    copy_and_expect_repair(u"ttp://after", u"http://after");
    step("only the members left heard of it", [&] {
        EXPECT_EQ(hosted::foreign_viewer_draws(last), last_draws + 4);
        EXPECT_EQ(leaving.draws, leaver_draws + 1);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    std::vector<HWND> want;
    if (member)
        want.push_back(member);
    want.push_back(last);
    EXPECT_EQ(chain(), want) << describe(chain());
}

INSTANTIATE_TEST_SUITE_P(Chains, MemberLeaves,
                         ::testing::Values(LeaverCase{"vorlent_leaver_last", false},
                                           LeaverCase{"vorlent_member_leaver_last", true}),
                         ByLabel());

TEST_F(ChainTest, MemberThatForgetsToForward) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    HWND behind = join_viewer(ViewerBehaviour::Forgets);
    int last_draws = 0, behind_draws = 0;
    step("count", [&] {
        last_draws = hosted::foreign_viewer_draws(last);
        behind_draws = hosted::foreign_viewer_draws(behind);
    });
    // Behind vorlent, a forgetful member only hurts those behind it.
    copy_and_expect_repair(u"ttp://behind", u"http://behind");
    // The forgetful member gets both the copy and the repair and drops both. The chain walk at the
    // end still lists the last member, because the links are whole and only the notices stop.
    step("the last member heard nothing", [&] {
        EXPECT_EQ(hosted::foreign_viewer_draws(last), last_draws);
        EXPECT_EQ(hosted::foreign_viewer_draws(behind), behind_draws + 2);
    });
    // In front of vorlent it keeps the changes from us: see chain_watchdog_test.cpp.
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), (std::vector<HWND>{behind, last})) << describe(chain());
}

// Our successor drops out without our hearing of it, which cuts off the
// member behind it; vorlent repairs on regardless.
struct CutOff {
    const char *label;
    const char *what;
    // A plain function pointer, so the lambdas below cannot capture anything; what they need comes
    // in as the argument or from the scenario's globals. It is called inside a step, when vorlent
    // is already in the chain.
    void (*cut)(HWND successor);
};

// GoogleTest prints a parameter with this operator, so a failure shows the label instead of the
// raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const CutOff &c) {
    return out << c.label;
}

class CutOffTest : public ChainTest, public ::testing::WithParamInterface<CutOff> {};

TEST_P(CutOffTest, TheMemberBehindIsLostAndRepairsGoOn) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    HWND successor = join_viewer(ViewerBehaviour::Forwards);
    int last_draws = 0;
    step(GetParam().what, [&] {
        GetParam().cut(successor);
        last_draws = hosted::foreign_viewer_draws(last);
    });
    copy_and_expect_repair(u"ttp://unaware", u"http://unaware");
    copy_and_expect_repair(u"ttp://again", u"http://again");
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::foreign_viewer_draws(last), last_draws);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CutOffTest,
    ::testing::Values(
        // The member that left passes nothing on: the deaf member's doing.
        CutOff{"leaver_whose_notice_never_reaches_us",
               "a deaf member joins in front; our successor leaves",
               [](HWND successor) {
                   join_deaf_member();
                   hosted::foreign_viewer_leave(successor);
                   EXPECT_TRUE(received(main_window(), WM_CHANGECBCHAIN).empty());
               }},
        // Nobody can reach the member behind a window that is gone.
        CutOff{"successor_whose_window_is_gone", "our successor's window goes without leaving",
               [](HWND successor) { ASSERT_TRUE(hosted::destroy_window(successor)); }}),
    ByLabel());

// Leaving names the vanished successor as our follower; switching on again
// must still put vorlent into the chain once, never as its own successor.
TEST_F(ChainTest, SwitchingAfterTheSuccessorIsGone) {
    join_viewer(ViewerBehaviour::Forwards);
    HWND successor = join_viewer(ViewerBehaviour::Forwards);
    bool looped = false;
    step("our successor's window goes without leaving",
         [=] { ASSERT_TRUE(hosted::destroy_window(successor)); });
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("look, switch on", [] {
        auto walk = chain();
        EXPECT_EQ(std::count(walk.begin(), walk.end(), main_window()), 0) << describe(walk);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look", [&] {
        // A window that follows itself would pass every change to itself
        // without end; no change is made then, so the run can still end.
        looped = count_in(chain(), main_window()) > 1;
        EXPECT_FALSE(looped) << "vorlent is its own successor: " << describe(chain());
        auto walk = chain();
        EXPECT_EQ(std::count(walk.begin(), walk.end(), main_window()), 1) << describe(walk);
    });
    step("copy a broken URL", [&] {
        if (!looped)
            hosted::foreign_copy_text(copier(), u"ttp://rejoined");
    });
    step("look", [&] {
        if (!looped) {
            EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://rejoined"));
        }
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

// Switches by double click and by the menu, with members joining and leaving
// while vorlent is out: in the chain exactly once while on, never while off.
TEST_F(ChainTest, AnyNumberOfSwitches) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    std::vector<HWND> others{last};
    // The expected state, kept while the steps are being queued. Odd switches turn vorlent off and
    // even ones turn it on, so the twelfth leaves it on, as the copy after the loop needs.
    bool on = true;
    for (int i = 1; i <= 12; ++i) {
        step("switch " + std::to_string(i), [i] {
            // Switches 3, 6, 9 and 12 go through the menu and the others through a double click,
            // so each way is used both to switch off (3 and 9 by menu) and to switch on (6 and
            // 12).
            if (i % 3 == 0) {
                // The answer has to be laid ready before the click that opens the menu.
                hosted::answer_next_popup(IDM_CONNECT);
                hosted::user_right_clicks_icon(main_window(), 0);
            } else {
                hosted::user_double_clicks_icon(main_window(), 0);
            }
        });
        on = !on;
        // True for 1, 5 and 9, which are all odd, so vorlent is off each time. Three members join
        // this way and the list grows from one to four.
        bool joins = i % 4 == 1; // someone joins while vorlent is off
        // The expected state and the join flag are captured by value, as they stood when this step
        // was queued, for the loop goes on changing them. The member list is captured by reference
        // because it grows while the steps run.
        step("look after switch " + std::to_string(i), [=, &others] {
            auto walk = chain();
            EXPECT_EQ(connect_checked(), on);
            EXPECT_EQ(count_in(walk, main_window()), on ? 1u : 0u) << describe(walk);
            if (on) {
                EXPECT_EQ(walk.front(), main_window()) << describe(walk);
            }
            for (HWND other : others) {
                EXPECT_EQ(count_in(walk, other), 1u) << describe(walk);
            }
            // Together with the counts of one above, the length rules out a window in the chain
            // that the test does not know of.
            EXPECT_EQ(walk.size(), others.size() + (on ? 1 : 0)) << describe(walk);
            // Joins only after the checks, so this step's walk still matches the list; the next
            // look is the first to expect the new member.
            if (joins && !on)
                others.push_back(join_viewer(ViewerBehaviour::Forwards));
        });
    }
    copy_and_expect_repair(u"ttp://switched", u"http://switched");
    close_step();
    EXPECT_EQ(run_program(), 0);
    auto walk = chain();
    EXPECT_EQ(count_in(walk, main_window()), 0u) << describe(walk);
    EXPECT_EQ(walk.size(), others.size()) << describe(walk);
}

TEST_F(ChainTest, TeardownAfterSwitchingOff) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    HWND joined = NULL;
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("another member joins while off", [&] {
        EXPECT_EQ(chain(), std::vector<HWND>{last}) << describe(chain());
        joined = join_viewer(ViewerBehaviour::Forwards);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), (std::vector<HWND>{joined, last})) << describe(chain());
    EXPECT_EQ(hosted::foreign_viewer_next(joined), last);
    int before = hosted::foreign_viewer_draws(last);
    hosted::foreign_copy_text(copier(), u"ttp://after-end");
    EXPECT_EQ(hosted::foreign_viewer_draws(last), before + 1);
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"ttp://after-end"));
}

// The member behind vorlent joins again at the head, as some clipboard
// programs do when they stop hearing of changes, and follows vorlent from
// then on: vorlent still follows it, and passes it nothing, for the head has
// every notice from the platform. No notice goes round, it hears each change
// once, and at vorlent's exit it is not told to follow itself.
TEST_F(ChainTest, AFollowerThatJoinsAgainInFrontIsKeptAndNoNoticeGoesRound) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    support::ChainMember healer;
    join_member(healer, u"healer");
    size_t heard_before = 0;
    int last_draws = 0;
    step("the member behind vorlent joins again at the head", [&] {
        support::join_again_at_the_head(&healer);
        ASSERT_EQ(healer.next, main_window());
        heard_before = healer.sequences.size();
        last_draws = hosted::foreign_viewer_draws(last);
        hosted::clear_message_log();
    });
    for (const char16_t *text : {u"ttp://healed", u"plain words", u"http://again/\r\nx"})
        step("copy", [text] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), text)); });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://again/x") << shown(hosted::clipboard_text());
        EXPECT_EQ(healer.came_round, 0) << "a notice went round through vorlent";
        EXPECT_EQ(heard_twice(healer, heard_before), "");
        // Three copies, two of them repaired.
        EXPECT_EQ(healer.sequences.size() - heard_before, 5u);
        EXPECT_EQ(hosted::foreign_viewer_draws(last), last_draws) << "the healer dropped it";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(healer.next, (HWND)NULL) << "told to follow itself";
    size_t before = healer.sequences.size();
    ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"after the end"));
    EXPECT_EQ(healer.sequences.size(), before + 1);
}

// A member behind vorlent that rewrites the clipboard inside its notice: the
// new change's notice reaches vorlent while it still passes the first one
// on. That is no circle: it goes down the chain, and the text is repaired.
TEST_F(ChainTest, AChangeMadeInsideANoticeIsPassedOnAsANewChange) {
    support::ChainMember last, rewriter;
    join_member(last, u"last");
    join_member(rewriter, u"rewriter");
    rewriter.on_change = [](HWND window) {
        // The rewrite happens only for this exact text. Its own notice and that of the repair find
        // other text on the clipboard, so the rewriter does not answer itself without end.
        if (hosted::clipboard_text() == u"words") {
            ASSERT_TRUE(hosted::foreign_copy_text(window, u"ttp://rewritten/\r\nx"));
        }
    };
    size_t last_before = 0, rewriter_before = 0;
    step("copy a text that the member behind vorlent rewrites", [&] {
        last_before = last.sequences.size();
        rewriter_before = rewriter.sequences.size();
        // Cleared so that a nested notice found in the next step can only stem from this copy.
        hosted::clear_message_log();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"words"));
    });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://rewritten/x")
            << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_owner(), main_window());
        bool nested = false;
        for (const auto &record : received(main_window(), WM_DRAWCLIPBOARD))
            nested |= record.depth > 1;
        EXPECT_TRUE(nested) << "the rewrite's notice did not come inside vorlent's forward";
        // The copy, the rewrite and the repair, each heard once.
        for (const support::ChainMember *member : {&last, &rewriter}) {
            // Each member has its own starting count, since they joined at different times and may
            // have heard a different number of notices before.
            size_t before = member == &last ? last_before : rewriter_before;
            EXPECT_EQ(member->sequences.size() - before, 3u);
            EXPECT_EQ(heard_twice(*member, before), "");
            EXPECT_EQ(member->came_round, 0);
        }
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), rewriter.window, last.window}))
            << describe(chain());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

// A member in front of vorlent passes on the notice of a change made while
// vorlent still passed the one before it on. vorlent read the clipboard's
// number of both late, so both read the same: to vorlent and to the member
// behind, which read it late as well, they are one change, heard once.
TEST_F(ChainTest, ANoticeFromInFrontThatReadsTheSameNumberIsNoCircle) {
    support::ChainMember behind;
    join_member(behind, u"behind");
    // The member in front: at the first copy, its program is busy while a
    // second copy is made, and passes the second copy's notice on only later.
    struct Front {
        HWND window = NULL;
        HWND next = NULL;
        bool busy = false;
        bool armed = false;
        std::vector<std::pair<WPARAM, LPARAM>> held;
    } front;
    front.window = desktop_test::make_window(
        [&front](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_DRAWCLIPBOARD) {
                if (front.busy) {
                    front.held.emplace_back(wparam, lparam);
                    return 0;
                }
                if (front.armed) {
                    front.armed = false;
                    front.busy = true;
                    EXPECT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://second/\r\nx"));
                    front.busy = false;
                }
                if (front.next != NULL)
                    SendMessageW(front.next, message, wparam, lparam);
                return 0;
            }
            if (message == WM_CHANGECBCHAIN) {
                if ((HWND)wparam == front.next)
                    front.next = (HWND)lparam;
                else if (front.next != NULL)
                    SendMessageW(front.next, message, wparam, lparam);
                return 0;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        },
        u"front");
    // Its held notice reaches vorlent while vorlent passes the first one on.
    behind.on_change = [&front](HWND) {
        while (!front.held.empty()) {
            auto notice = front.held.front();
            front.held.erase(front.held.begin());
            SendMessageW(front.next, WM_DRAWCLIPBOARD, notice.first, notice.second);
        }
    };
    size_t heard_before = 0;
    step("the member in front joins; copy", [&] {
        front.next = SetClipboardViewer(front.window);
        add_custom_member(front.window, &front.next);
        front.armed = true;
        heard_before = behind.sequences.size();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"words"));
    });
    step("look, copy again", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://second/x") << shown(hosted::clipboard_text());
        // The second copy, which the first one's notice found, and the repair.
        EXPECT_EQ(behind.sequences.size() - heard_before, 2u);
        EXPECT_EQ(heard_twice(behind, heard_before), "");
        EXPECT_EQ(chain(), (std::vector<HWND>{front.window, main_window(), behind.window}))
            << describe(chain());
        heard_before = behind.sequences.size();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://third"));
    });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://third") << shown(hosted::clipboard_text());
        EXPECT_EQ(behind.sequences.size() - heard_before, 2u) << "the copy and its repair";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

} // namespace
