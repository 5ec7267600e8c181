// vorlent among chain members that do what real ones do: pass a mark of
// their own in lParam, send notices back, heal the chain by joining again,
// miss a leave, crash. What their users see: every member that passes
// notices on hears of every change, no notice goes round more than once
// through vorlent, and after vorlent's exit they still hear.
#include "scenario.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

using namespace scenario;
using support::ChainMember;
using support::PassedLParam;

namespace {

using scenario::operator<<;

// Each copy is another URL: the same text copied again right after its
// repair would be kept as it came back.
std::u16string broken_copied_at(DWORD ms) {
    std::string number = std::to_string(ms);
    return u"http://example.com/a\r\nb" + std::u16string(number.begin(), number.end());
}
std::u16string repaired_copied_at(DWORD ms) {
    std::string number = std::to_string(ms);
    return u"http://example.com/ab" + std::u16string(number.begin(), number.end());
}

// The cast and the record of one scenario.
struct Play {
    std::deque<ChainMember> members; // stable addresses for the window procedures
    std::map<const ChainMember *, std::string> names;
    std::vector<const ChainMember *> passing_on; // judged: they pass notices on
    std::vector<DWORD> changes;                  // every one of them must hear each
    std::vector<std::string> notes;              // what went wrong along the way
    bool exit_hears_all = true;                  // after vorlent's exit too
    // Notices of one change a member may hear: a program that joins again
    // at the head is sent a notice of its joining, and passes it on.
    int most_notices = 1;

    ChainMember &add(const std::string &name, bool judged = true) {
        members.emplace_back();
        ChainMember &member = members.back();
        names[&member] = name;
        if (judged)
            passing_on.push_back(&member);
        return member;
    }
    void join(ChainMember &member) {
        join_member(member, std::u16string(names[&member].begin(), names[&member].end()));
    }
    // A broken URL at `ms`. With `Judge::All` or `Judge::Repair`, vorlent
    // must have repaired it 900 ms later, and every member must have heard
    // of the repair, and with All of the copy too: a copy made while the
    // chain has no head reaches only the programs that heal it, and the
    // clipboard has changed again before the later ones join.
    enum class Judge { All, Repair, Nothing };
    void change_at(DWORD ms, Judge judged = Judge::All) {
        auto copied = std::make_shared<DWORD>(0);
        hosted::add_step_at(ms, "copy a broken URL", [copied, ms] {
            ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken_copied_at(ms)));
            *copied = hosted::clipboard_sequence();
        });
        hosted::add_step_at(ms + 900, "look", [this, copied, judged, ms] {
            if (judged == Judge::Nothing)
                return;
            if (hosted::clipboard_text() != repaired_copied_at(ms))
                notes.push_back("the URL copied at " + std::to_string(ms) + " ms not repaired");
            if (judged == Judge::All)
                changes.push_back(*copied);
            changes.push_back(hosted::clipboard_sequence());
        });
    }
};

// A member in front of vorlent that joins, then its program crashes: the
// chain has no head.
void crash_a_head(Play &play) {
    ChainMember &dying = play.add("dying head", false);
    play.join(dying);
    ASSERT_TRUE(hosted::destroy_window(dying.window));
}

// A program that heals the chain as many do: 300 ms after a change its
// format listener heard of and its chain did not bring, it joins again.
void heal_300_ms_after(ChainMember &healer, DWORD change_ms) {
    hosted::add_step_at(change_ms + 300, "the healer looks", [&healer] {
        DWORD now = hosted::clipboard_sequence();
        if (healer.sequences.empty() || healer.sequences.back() != now)
            support::heal_at_the_head(&healer);
    });
}

void switch_at(DWORD ms) {
    hosted::add_step_at(ms, "switch", [] { hosted::user_double_clicks_icon(main_window(), 0); });
}

struct ChainCase {
    const char *label;
    void (*arrange)(Play &);
};

// vorlent between two members that pass notices on with what came.
void plain(Play &play) {
    play.join(play.add("last"));
    play.join(play.add("behind"));
    play.change_at(1000);
    play.change_at(2000);
}

// Another program, outside the chain, sends vorlent a notice of the change
// it is passing on, marked with vorlent's own window.
void forged_nested_notice(Play &play) {
    play.join(play.add("last"));
    ChainMember &behind = play.add("behind");
    play.join(behind);
    // Sent from another program's window: the stand-in's sends carry no
    // sender, so the member's notice is where it is sent from.
    behind.on_change = [&behind](HWND) {
        behind.on_change = nullptr;
        SendMessageW(main_window(), WM_DRAWCLIPBOARD, 0, (LPARAM)main_window());
    };
    play.change_at(1000);
    play.change_at(2000);
    play.change_at(3000);
}

// A member in front that passes notices on with its own window in lParam
// sends the change vorlent passes on a second time, nested in the first.
void own_window_in_front_sends_twice(Play &play) {
    ChainMember &behind = play.add("behind");
    play.join(behind);
    ChainMember &front = play.add("front");
    front.passes = PassedLParam::OwnWindow;
    hosted::add_step_at(100, "a member joins in front", [&play, &front, &behind] {
        play.join(front);
        behind.on_change = [&front, &behind](HWND) {
            behind.on_change = nullptr;
            SendMessageW(main_window(), WM_DRAWCLIPBOARD, 0, (LPARAM)front.window);
        };
    });
    play.change_at(1000);
    play.change_at(2000);
    play.change_at(3000);
}

// The member behind vorlent passes each notice on and sends it back to
// vorlent as well, with lParam as `passes` makes it.
template <PassedLParam passes> void echoing_member(Play &play) {
    play.join(play.add("last"));
    ChainMember &echo = play.add("echo");
    echo.passes = passes;
    play.join(echo);
    hosted::add_step_at(100, "the member starts echoing",
                        [&echo] { echo.echoes_to = main_window(); });
    play.change_at(1000);
    play.change_at(2000);
    play.change_at(3000);
}

// A program that heals the chain 300 ms after a change, behind vorlent or
// in front of it; the head crashes before each change.
template <bool in_front> void healer(Play &play) {
    play.join(play.add("behind"));
    ChainMember &healer = play.add("healer");
    if (!in_front)
        play.join(healer);
    else
        hosted::add_step_at(100, "the healer joins in front",
                            [&play, &healer] { play.join(healer); });
    for (DWORD round = 1; round <= 4; ++round) {
        DWORD at = round * 1000;
        hosted::add_step_at(at - 100, "a head joins, then crashes",
                            [&play] { crash_a_head(play); });
        play.change_at(at, Play::Judge::Repair);
        heal_300_ms_after(healer, at);
    }
    // In front, it joins again after vorlent (whose wait is shorter): the
    // members behind it hear of the repair once more, from its joining.
    play.most_notices = in_front ? 2 : 1;
}

// Switched off while the chain in front is broken, then on again.
void off_with_a_dead_member_in_front(Play &play) {
    play.join(play.add("behind"));
    ChainMember &head = play.add("head");
    hosted::add_step_at(100, "a member joins in front, then one in front of it; it crashes",
                        [&play, &head] {
                            ChainMember &middle = play.add("middle", false);
                            play.join(middle);
                            play.join(head);
                            ASSERT_TRUE(hosted::destroy_window(middle.window));
                        });
    play.change_at(1000);
    switch_at(1950);
    play.change_at(2000, Play::Judge::Nothing);
    switch_at(2950);
    play.change_at(3000);
    play.change_at(4000);
    // Back on, vorlent follows the head that nobody else passes notices to,
    // and the member behind, whom nobody else reaches; at its exit it can
    // hand only one of them on.
    play.exit_hears_all = false;
}

void off_when_the_head_died_during_the_wait(Play &play) {
    play.join(play.add("behind"));
    hosted::add_step_at(900, "a head joins, then crashes", [&play] { crash_a_head(play); });
    play.change_at(1000, Play::Judge::Nothing);
    switch_at(1100); // vorlent's wait for the chain's notice runs
    switch_at(2000);
    play.change_at(3000);
    play.change_at(4000);
}

void off_after_a_newcomer_joined_the_broken_chain(Play &play) {
    play.join(play.add("behind"));
    ChainMember &newcomer = play.add("newcomer");
    hosted::add_step_at(900, "a head joins, then crashes", [&play] { crash_a_head(play); });
    play.change_at(1000, Play::Judge::Nothing);
    hosted::add_step_at(1100, "a newcomer joins the chain without a head",
                        [&play, &newcomer] { play.join(newcomer); });
    switch_at(1150);
    switch_at(2000);
    play.change_at(3000);
    play.change_at(4000);
    // Back on, vorlent follows the head that nobody else passes notices to,
    // and the member behind, whom nobody else reaches; at its exit it can
    // hand only one of them on.
    play.exit_hears_all = false;
}

// A member in front that does nothing with chain notices misses vorlent's
// leave, and still follows vorlent when it is switched on again.
void on_beside_a_member_that_missed_the_leave(Play &play) {
    play.join(play.add("behind"));
    ChainMember &front = play.add("front");
    front.misses_leaves = true;
    hosted::add_step_at(100, "a member joins in front", [&play, &front] { play.join(front); });
    switch_at(500);
    play.change_at(1000, Play::Judge::Nothing);
    switch_at(2000);
    play.change_at(3000);
    play.change_at(4000);
    // At vorlent's exit the member in front, which still follows vorlent,
    // takes its place at the head and misses that leave too: nobody passes
    // the notices on to the member behind.
    play.exit_hears_all = false;
}

class ChainScenarios : public Scenario, public ::testing::WithParamInterface<ChainCase> {};

// The most WM_DRAWCLIPBOARD that vorlent's window ran at once, from the
// message log: a message delivered at a depth no deeper than a notice of
// vorlent's means that notice had returned.
int deepest_at_vorlent() {
    std::vector<int> open;
    size_t deepest = 0;
    for (const auto &record : hosted::message_log()) {
        if (record.via == hosted::Via::Posted)
            continue;
        while (!open.empty() && open.back() >= record.depth)
            open.pop_back();
        if (record.window == main_window() && record.message == WM_DRAWCLIPBOARD) {
            open.push_back(record.depth);
            deepest = std::max(deepest, open.size());
        }
    }
    return static_cast<int>(deepest);
}

TEST_P(ChainScenarios, EveryMemberThatPassesNoticesOnHearsOfEveryChange) {
    Play play;
    GetParam().arrange(play);
    int deepest = 0;
    hosted::add_step_at(9000, "another program closes vorlent", [&deepest] {
        deepest = deepest_at_vorlent();
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(run_program(), 0);
    for (const std::string &note : play.notes)
        ADD_FAILURE() << note;
    std::string report;
    for (const ChainMember *member : play.passing_on) {
        int missed = 0, most = 0;
        for (DWORD change : play.changes) {
            int heard = static_cast<int>(
                std::count(member->sequences.begin(), member->sequences.end(), change));
            missed += heard == 0;
            most = std::max(most, heard);
        }
        report += " " + play.names[member] + ": missed " + std::to_string(missed) + " of " +
                  std::to_string(play.changes.size()) + ", at most " + std::to_string(most) +
                  " notices of one change, " + std::to_string(member->came_round) + " came round;";
        EXPECT_EQ(missed, 0) << play.names[member];
        EXPECT_LE(most, play.most_notices) << play.names[member] << " heard of a change twice";
        EXPECT_EQ(member->came_round, 0) << play.names[member];
    }
    // One lap at most: a notice sent back to vorlent goes no further.
    EXPECT_LE(deepest, 2) << "nested notices at vorlent";
    // After the exit, one change more. The process's end takes its window.
    ASSERT_TRUE(hosted::destroy_window(main_window()));
    std::vector<size_t> before;
    for (const ChainMember *member : play.passing_on)
        before.push_back(member->sequences.size());
    ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"after vorlent's exit"));
    for (size_t i = 0; i < play.passing_on.size(); ++i) {
        const ChainMember *member = play.passing_on[i];
        bool hears = member->sequences.size() > before[i];
        report += " " + play.names[member] + (hears ? " hears" : " deaf") + " after the exit;";
        if (play.exit_hears_all) {
            EXPECT_TRUE(hears) << play.names[member] << " deaf after vorlent's exit";
        }
    }
    std::printf("  measured: %s: deepest nesting at vorlent %d;%s\n", GetParam().label, deepest,
                report.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Members, ChainScenarios,
    ::testing::Values(
        ChainCase{"plain", plain}, ChainCase{"forged_nested_notice", forged_nested_notice},
        ChainCase{"own_window_in_front_sends_twice", own_window_in_front_sends_twice},
        ChainCase{"echo_lparam_as_received", echoing_member<PassedLParam::AsReceived>},
        ChainCase{"echo_lparam_own_window", echoing_member<PassedLParam::OwnWindow>},
        ChainCase{"echo_lparam_0", echoing_member<PassedLParam::Zero>},
        ChainCase{"echo_lparam_count", echoing_member<PassedLParam::Count>},
        ChainCase{"healer_behind", healer<false>}, ChainCase{"healer_in_front", healer<true>},
        ChainCase{"off_with_a_dead_member_in_front", off_with_a_dead_member_in_front},
        ChainCase{"off_when_the_head_died_during_the_wait", off_when_the_head_died_during_the_wait},
        ChainCase{"off_after_a_newcomer_joined_the_broken_chain",
                  off_after_a_newcomer_joined_the_broken_chain},
        ChainCase{"on_beside_a_member_that_missed_the_leave",
                  on_beside_a_member_that_missed_the_leave}),
    ByLabel());

} // namespace
