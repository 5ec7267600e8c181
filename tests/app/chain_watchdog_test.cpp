// The watchdog beside the viewer chain: a head that is gone without leaving,
// a live head that passes nothing on, a head that passes notices on late,
// switching off, and chain messages that other programs forge.
#include "scenario.h"

#include <algorithm>

using namespace scenario;
using hosted::ViewerBehaviour;

namespace {

const std::u16string broken = u"http://example.com/a\r\nb";
const std::u16string repaired = u"http://example.com/ab";

bool listening() {
    auto listeners = hosted::clipboard_listeners();
    return std::count(listeners.begin(), listeners.end(), main_window()) == 1;
}

size_t main_checks() {
    size_t checks = 0;
    for (const auto &record : hosted::messages_of(main_window()))
        checks += record.message == WM_CLIPBOARD_CHECK && record.via == hosted::Via::Dispatched;
    return checks;
}

// Timed steps run only once no untimed step is left: the end comes last.
void close_at_end() {
    hosted::add_step_at(5000, "another program closes vorlent",
                        [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
}

using ChainWatchdog = Scenario;

// A member that joined after vorlent is gone without leaving: the chain has
// no head, and nobody hears of changes until vorlent joins again.
TEST_F(ChainWatchdog, AHeadGoneWithoutLeavingIsReplacedAndTheMemberBehindHearsAgain) {
    HWND behind = join_viewer(ViewerBehaviour::Forwards);
    HWND front = NULL;
    int behind_draws = 0;
    size_t timers_before = 0;
    hosted::add_step_at(100, "a member joins in front, then its program crashes", [&] {
        front = join_viewer(ViewerBehaviour::Forwards);
        ASSERT_EQ(chain(), (std::vector<HWND>{front, main_window(), behind})) << describe(chain());
        ASSERT_TRUE(hosted::destroy_window(front));
        EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
        behind_draws = hosted::foreign_viewer_draws(behind);
    });
    hosted::add_step_at(1000, "copy a broken URL",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(2000, "look, 1 s after the change", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_owner(), main_window());
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), behind})) << describe(chain());
        // The notice of joining again, passed on, and that of the repair.
        EXPECT_EQ(hosted::foreign_viewer_draws(behind), behind_draws + 2);
        EXPECT_TRUE(hosted::timers().empty());
        timers_before = hosted::timers_set();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://healed/\r\nx"));
    });
    hosted::add_step_at(2001, "look at the next change", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://healed/x") << "not through the chain at once";
        EXPECT_EQ(hosted::foreign_viewer_draws(behind), behind_draws + 4);
        EXPECT_EQ(hosted::timers_set(), timers_before) << "a healed chain needs no watchdog";
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), std::vector<HWND>{behind}) << "not handed on at the end";
    EXPECT_FALSE(listening());
}

// vorlent alone behind the head that vanished: it becomes the whole chain.
TEST_F(ChainWatchdog, AloneBehindAVanishedHeadItJoinsAsTheOnlyMember) {
    step("a member joins in front, then its program crashes", [] {
        HWND front = join_viewer(ViewerBehaviour::Forwards);
        ASSERT_TRUE(hosted::destroy_window(front));
    });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(1000, "look", [] {
        EXPECT_EQ(hosted::clipboard_text(), repaired);
        EXPECT_EQ(chain(), std::vector<HWND>{main_window()}) << describe(chain());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
}

// A head that lives and passes nothing on: joining in front of it would make
// a circle (vorlent -> head -> vorlent). Each change is checked once anyway,
// and the member behind vorlent hears of it from vorlent.
TEST_F(ChainWatchdog, ALiveHeadThatSwallowsNoticesIsLeftInPlaceAndEachChangeCheckedOnce) {
    HWND behind = join_viewer(ViewerBehaviour::Forwards);
    HWND front = NULL;
    int behind_draws = 0;
    size_t checks_before = 0, opens_before = 0;
    hosted::add_step_at(100, "a member that swallows notices joins in front", [&] {
        front = join_viewer(ViewerBehaviour::Forgets);
        behind_draws = hosted::foreign_viewer_draws(behind);
        checks_before = main_checks();
        opens_before = hosted::clipboard_opens_by(main_window());
    });
    hosted::add_step_at(1000, "copy a broken URL",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(2000, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_viewer(), front) << "joined again in front of a live head";
        EXPECT_EQ(chain(), (std::vector<HWND>{front, main_window(), behind})) << describe(chain());
        // The broken URL and the repair: one check each, none from a chain notice.
        EXPECT_EQ(main_checks() - checks_before, 2u);
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()) - opens_before, 2u);
        EXPECT_EQ(hosted::foreign_viewer_draws(behind), behind_draws + 2)
            << "the member behind did not hear of both changes";
        EXPECT_TRUE(hosted::timers().empty());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), (std::vector<HWND>{front, behind})) << describe(chain());
}

// Wine may hand vorlent the listener's notice before the chain's: the wait
// is then set and killed again, and nothing else happens.
TEST_F(ChainWatchdog, AChainNoticeAfterTheListenersCostsOneTimerAndNoRepeat) {
    HWND behind = join_viewer(ViewerBehaviour::Forwards);
    HWND front = NULL;
    size_t timers_before = 0, checks_before = 0;
    step("a member that forwards from its queue joins in front",
         [&] { front = join_viewer(ViewerBehaviour::ForwardsLater); });
    step("count, once its notice of joining reached vorlent", [&] {
        timers_before = hosted::timers_set();
        checks_before = main_checks();
    });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("copy plain text", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"words")); });
    hosted::add_step_at(2000, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"words");
        EXPECT_EQ(chain(), (std::vector<HWND>{front, main_window(), behind})) << describe(chain());
        // The broken URL, its repair, the plain text.
        EXPECT_EQ(hosted::timers_set() - timers_before, 3u) << "one wait per change";
        EXPECT_EQ(main_checks() - checks_before, 3u) << "one check per change";
        EXPECT_TRUE(hosted::timers().empty());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
}

// An ordinary chain: the chain's notice comes first, so no timer is ever set,
// nothing joins again, and the members keep their places.
TEST_F(ChainWatchdog, AnOrdinaryChainSetsNoTimerAndNeverJoinsAgain) {
    HWND behind = join_viewer(ViewerBehaviour::Forwards);
    HWND front = NULL;
    step("a member joins in front", [&] { front = join_viewer(ViewerBehaviour::Forwards); });
    for (const char16_t *text : {u"ttp://one", u"plain", u"http://two/\r\nx", u"http://three"})
        step("copy", [text] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), text)); });
    step("switch off and on", [] {
        hosted::user_double_clicks_icon(main_window(), 0);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("copy again", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired);
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), front, behind})) << describe(chain());
        EXPECT_TRUE(listening());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::timers_set(), 0u);
    EXPECT_EQ(chain(), (std::vector<HWND>{front, behind})) << describe(chain());
}

// Switched off, vorlent is no listener: neither a wait that was running,
// nor a change, nor a listener's notice still queued makes it look at the
// clipboard or join the chain.
TEST_F(ChainWatchdog, SwitchedOffNothingOfTheWatchdogRuns) {
    HWND front = NULL;
    size_t opens_before = 0;
    hosted::add_step_at(100, "look; a member that swallows notices joins in front", [&] {
        EXPECT_TRUE(listening());
        front = join_viewer(ViewerBehaviour::Forgets);
        opens_before = hosted::clipboard_opens_by(main_window());
    });
    hosted::add_step_at(1000, "copy a broken URL",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://pending")); });
    hosted::add_step_at(1100, "switch off while the wait runs", [] {
        ASSERT_EQ(hosted::timers().size(), 1u) << "no wait for the chain's notice";
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    hosted::add_step_at(1200, "the member in front crashes; copy while off; a late notice", [&] {
        EXPECT_FALSE(listening());
        EXPECT_TRUE(hosted::timers().empty()) << "a wait outlived the switch";
        ASSERT_TRUE(hosted::destroy_window(front));
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
        PostMessageW(main_window(), WM_CLIPBOARDUPDATE, 0, 0);
    });
    hosted::add_step_at(3000, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), broken) << "repaired while off";
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()), opens_before);
        EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL) << "joined while off";
        EXPECT_TRUE(hosted::timers().empty());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
    EXPECT_FALSE(listening());
    EXPECT_FALSE(connect_checked());
}

// The system ends the process soon after the session's end without a
// WM_CLOSE: the listener goes with the chain at once.
TEST_F(ChainWatchdog, TheEndOfTheSessionRemovesTheListener) {
    step("the session ends", [] {
        ASSERT_TRUE(listening());
        EXPECT_TRUE(hosted::end_session(0));
        EXPECT_FALSE(listening());
    });
    EXPECT_EQ(run_program(), 0);
}

// Messages any program can post: a WM_TIMER with the watchdog's id, and a
// WM_CLIPBOARDUPDATE for a change the chain brought, make vorlent do
// nothing, on or off, even with the chain's head gone.
TEST_F(ChainWatchdog, ForgedTimerAndListenerNoticesDoNothing) {
    size_t opens_before = 0;
    auto forge = [] {
        PostMessageW(main_window(), WM_TIMER, CHAIN_WATCHDOG_TIMER, 0);
        PostMessageW(main_window(), WM_CLIPBOARDUPDATE, 0, 0);
    };
    step("a member joins in front and crashes; forged notices", [&] {
        HWND front = join_viewer(ViewerBehaviour::Forwards);
        ASSERT_TRUE(hosted::destroy_window(front));
        opens_before = hosted::clipboard_opens_by(main_window());
        forge();
    });
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("copy a broken URL while off; forged notices", [&] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
        forge();
    });
    hosted::add_step_at(1000, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), broken) << "repaired while off";
        EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL) << "joined again";
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()), opens_before);
        EXPECT_EQ(hosted::timers_set(), 0u);
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
}

// The chain breaks in front of vorlent while its head lives: the watchdog
// checks each change, and the members behind vorlent, cut off with it, hear
// of each one from vorlent, once.
struct Cut {
    const char *label;
    // Breaks the chain in front of vorlent (vorlent -> behind); `late` runs
    // 100 ms after the first broken URL is copied.
    void (*cut)();
    void (*late)();
};

std::ostream &operator<<(std::ostream &out, const Cut &c) {
    return out << c.label;
}

class CutInFront : public Scenario, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutInFront, TheMembersBehindHearOfEveryChange) {
    support::ChainMember behind;
    join_member(behind, u"behind");
    size_t heard_before = 0;
    hosted::add_step_at(100, "the chain breaks in front of vorlent", [&] {
        GetParam().cut();
        heard_before = behind.sequences.size();
    });
    hosted::add_step_at(1000, "copy a broken URL",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(1100, "meanwhile", [] { GetParam().late(); });
    hosted::add_step_at(2000, "copy a broken URL again", [] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://again/\r\nx"));
    });
    hosted::add_step_at(3000, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://again/x") << shown(hosted::clipboard_text());
        EXPECT_NE(hosted::clipboard_viewer(), main_window()) << "joined in front of a live head";
        // Two copies and their two repairs.
        EXPECT_EQ(behind.sequences.size() - heard_before, 4u);
        EXPECT_EQ(heard_twice(behind, heard_before), "");
        EXPECT_TRUE(hosted::timers().empty());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, CutInFront,
    ::testing::Values(
        // A member between the head and vorlent whose program crashed.
        Cut{"a_dead_member_between_the_head_and_vorlent",
            [] {
                HWND middle = join_viewer(ViewerBehaviour::Forwards);
                join_viewer(ViewerBehaviour::Forwards);
                ASSERT_TRUE(hosted::destroy_window(middle));
            },
            [] {}},
        // The head crashed; a new member joined the chain, empty then,
        // before vorlent's wait for the chain's notice was over.
        Cut{"a_new_member_joined_the_broken_chain",
            [] { ASSERT_TRUE(hosted::destroy_window(join_viewer(ViewerBehaviour::Forwards))); },
            [] {
                ASSERT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
                ASSERT_EQ(hosted::timers().size(), 1u) << "no wait for the chain's notice";
                join_viewer(ViewerBehaviour::Forwards);
            }}),
    ByLabel());

// vorlent's successor joins again at the head, as some clipboard programs do
// when they stop hearing of changes, before vorlent's watchdog fires: it
// follows nobody then, and heads the chain. vorlent keeps it and joins in
// front of it: both hear of every change again, once.
TEST_F(ChainWatchdog, ASuccessorThatHealedTheChainInFrontFirstIsKept) {
    support::ChainMember healer;
    join_member(healer, u"healer");
    size_t heard_before = 0;
    hosted::add_step_at(100, "a member joins in front, then its program crashes", [] {
        ASSERT_TRUE(hosted::destroy_window(join_viewer(ViewerBehaviour::Forwards)));
    });
    hosted::add_step_at(1000, "copy a broken URL",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(1100, "vorlent's successor joins again at the head", [&] {
        support::join_again_at_the_head(&healer);
        ASSERT_EQ(healer.next, (HWND)NULL) << "the chain had no head";
        heard_before = healer.sequences.size();
    });
    hosted::add_step_at(2000, "look, copy again", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(heard_twice(healer, heard_before), "");
        EXPECT_EQ(healer.sequences.size() - heard_before, 1u) << "the repair";
        heard_before = healer.sequences.size();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://again/\r\nx"));
    });
    hosted::add_step_at(2001, "look at once: through the chain", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://again/x") << shown(hosted::clipboard_text());
        EXPECT_EQ(healer.sequences.size() - heard_before, 2u) << "the copy and its repair";
        EXPECT_EQ(heard_twice(healer, heard_before), "");
        EXPECT_EQ(healer.came_round, 0);
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), std::vector<HWND>{healer.window}) << describe(chain());
}

// Another program that heals the chain as vorlent does (a second vorlent,
// on a second desktop of the session), in front of vorlent, joins again at
// the head, keeping vorlent as its successor, at the very moment vorlent
// joins again too. vorlent follows it, for nobody else passes it notices
// now, and the member behind vorlent hears from vorlent when the notice
// comes round: each hears of every change once.
TEST_F(ChainWatchdog, AHealerThatJoinsInFrontAtTheSameMomentAndTheMemberBehindBothHear) {
    support::ChainMember behind, other;
    join_member(behind, u"behind");
    size_t heard_before = 0, other_before = 0;
    DWORD copied = 0;
    hosted::add_step_at(100, "another healer joins in front, then a member that crashes", [&] {
        join_member(other, u"other healer");
        ASSERT_TRUE(hosted::destroy_window(join_viewer(ViewerBehaviour::Forwards)));
        ASSERT_EQ(chain(), std::vector<HWND>{}) << describe(chain());
    });
    hosted::add_step_at(1000, "copy a broken URL", [&] {
        // The other healer's own watchdog fires with vorlent's.
        hosted::before_call(hosted::Call::SetClipboardViewer, [&] {
            ASSERT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
            SetClipboardViewer(other.window); // keeping vorlent as its successor
        });
        heard_before = behind.sequences.size();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
        copied = hosted::clipboard_sequence();
    });
    hosted::add_step_at(2000, "look, copy again", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        other_before = other.sequences.size();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://again/\r\nx"));
    });
    hosted::add_step_at(2001, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://again/x") << shown(hosted::clipboard_text());
        // The broken URL from each joining, the other healer's (through
        // vorlent) and vorlent's own; its repair, the second copy and its
        // repair once each.
        EXPECT_EQ(behind.sequences.size() - heard_before, 5u);
        EXPECT_EQ(heard_twice(behind, heard_before), " " + std::to_string(copied) + ": 2");
        EXPECT_EQ(other.sequences.size() - other_before, 2u) << "the other healer is deaf";
        EXPECT_EQ(heard_twice(other, other_before), "");
        EXPECT_EQ(other.came_round, 0);
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
}

// A program in front of vorlent that heals the chain joins again at the head
// at the moment vorlent, having joined again first, passes the change on: its
// joining notice, of this same change, reaches vorlent inside that pass. The
// member behind has it already: it goes no further, and the member behind
// stays vorlent's successor.
TEST_F(ChainWatchdog, AHealerInFrontJoiningWhileVorlentPassesTheChangeOnIsHeardOnce) {
    support::ChainMember behind, healer;
    join_member(behind, u"behind");
    size_t heard_before = 0;
    hosted::add_step_at(100, "a healer joins in front, then a member that crashes", [&] {
        join_member(healer, u"healer");
        ASSERT_TRUE(hosted::destroy_window(join_viewer(ViewerBehaviour::Forwards)));
        heard_before = behind.sequences.size();
    });
    hosted::add_step_at(1000, "copy a broken URL", [&] {
        // Once vorlent has joined again and passes the change on.
        behind.on_change = [&](HWND) {
            behind.on_change = nullptr;
            ASSERT_EQ(hosted::clipboard_viewer(), main_window());
            support::join_again_at_the_head(&healer);
        };
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
    });
    hosted::add_step_at(2000, "look, copy again", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(chain(), (std::vector<HWND>{healer.window, main_window(), behind.window}))
            << describe(chain());
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"plain words"));
    });
    hosted::add_step_at(2100, "copy a broken URL again",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://again")); });
    hosted::add_step_at(2200, "look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://again") << shown(hosted::clipboard_text());
        // The broken URL, its repair, the plain words, the second URL and
        // its repair, once each.
        EXPECT_EQ(behind.sequences.size() - heard_before, 5u);
        EXPECT_EQ(heard_twice(behind, heard_before), "");
        EXPECT_EQ(chain(), (std::vector<HWND>{healer.window, main_window(), behind.window}))
            << describe(chain());
    });
    close_at_end();
    EXPECT_EQ(run_program(), 0);
}

// A WM_CHANGECBCHAIN that names vorlent itself as the follower, forged or
// sent by a faulty member: vorlent keeps its successor and passes it on to
// nobody, so no member follows vorlent, and it never follows itself.
struct Forged {
    const char *label;
    bool names_our_successor; // else the member behind our successor
};

std::ostream &operator<<(std::ostream &out, const Forged &f) {
    return out << f.label;
}

class ForgedChange : public Scenario, public ::testing::WithParamInterface<Forged> {};

TEST_P(ForgedChange, NamingVorlentAsTheFollowerChangesNothing) {
    HWND last = join_viewer(ViewerBehaviour::Forwards);
    HWND successor = join_viewer(ViewerBehaviour::Forwards);
    int successor_draws = 0, successor_notices = 0;
    step("another program forges the change", [&] {
        successor_draws = hosted::foreign_viewer_draws(successor);
        successor_notices = hosted::foreign_viewer_chain_notices(successor);
        HWND leaving = GetParam().names_our_successor ? successor : last;
        EXPECT_EQ(
            SendMessageW(main_window(), WM_CHANGECBCHAIN, (WPARAM)leaving, (LPARAM)main_window()),
            0);
        EXPECT_EQ(hosted::foreign_viewer_chain_notices(successor), successor_notices)
            << "passed on";
    });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), repaired);
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), successor, last}))
            << describe(chain());
        EXPECT_EQ(hosted::foreign_viewer_draws(successor), successor_draws + 2)
            << "the change and the repair";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(chain(), (std::vector<HWND>{successor, last})) << "not handed on at the end";
}

INSTANTIATE_TEST_SUITE_P(Forgeries, ForgedChange,
                         ::testing::Values(Forged{"for_our_successor", true},
                                           Forged{"for_a_member_behind_it", false}),
                         ByLabel());

} // namespace
