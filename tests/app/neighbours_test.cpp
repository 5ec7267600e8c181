// vorlent beside other clipboard programs: a history that holds the
// clipboard open after each change, a successor that stops answering, a
// second start at the same moment, and content marked as private.
#include "scenario.h"

using namespace scenario;

namespace {

using scenario::operator<<;

const std::u16string broken = u"http://example.com/a\r\nb";
const std::u16string repaired = u"http://example.com/ab";

// A clipboard history behind vorlent in the chain: on each change it passes
// the notice on, opens the clipboard and reads for `hold_ms` on the clock.
struct History {
    support::ChainMember member;
    DWORD hold_ms = 0;
    int reads = 0;
    size_t most_timers = 0; // timers alive at any change it saw
    DWORD repaired_at = 0;  // when it first heard of vorlent's replacement
};

void join_history(History &history) {
    history.member.on_change = [&history](HWND window) {
        history.most_timers = std::max(history.most_timers, hosted::timers().size());
        if (history.repaired_at == 0 && hosted::clipboard_owner() == main_window())
            history.repaired_at = hosted::clock_ms();
        if (history.hold_ms > 0 && hosted::foreign_open_clipboard(window)) {
            ++history.reads;
            hosted::add_step_at(hosted::clock_ms() + history.hold_ms, "history closes",
                                [] { hosted::foreign_close_clipboard(); });
        }
    };
    join_member(history.member, u"history");
}

void copy_at(DWORD ms, const std::u16string &text, int *opens_before = nullptr) {
    hosted::add_step_at(ms, "copy", [text, opens_before] {
        if (opens_before != nullptr)
            *opens_before = hosted::calls_made(hosted::Call::OpenClipboard);
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), text)) << "the clipboard is held open";
    });
}

void close_at(DWORD ms) {
    hosted::add_step_at(ms, "another program closes vorlent",
                        [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
}

class Neighbours : public Scenario {};

struct Hold {
    const char *label;
    DWORD hold_ms;
    DWORD repaired_after_ms; // after the copy; 0: never repaired
};

std::ostream &operator<<(std::ostream &out, const Hold &hold) {
    return out << hold.label;
}

class BusyClipboard : public Scenario, public ::testing::WithParamInterface<Hold> {};

// A refused check is tried again every 15 ms for 100 ms, then at intervals
// that double up to 250 ms, until 2.5 s: at 15, 30, 45, 60, 75, 90, 105,
// 135, 195, 315, 555, 805, ..., 2305 and 2500 ms, 19 tries.
TEST_P(BusyClipboard, RetriesUntilTheHistoryLetsGoThenGivesUpSilently) {
    const DWORD copied_at = 6000; // the history reads at vorlent's joining too
    History history;
    history.hold_ms = GetParam().hold_ms;
    join_history(history);
    int opens_before_copy = -1, opens_after = -1;
    copy_at(copied_at, broken, &opens_before_copy);
    hosted::add_step_at(12000, "look", [&] {
        opens_after = hosted::calls_made(hosted::Call::OpenClipboard);
        EXPECT_TRUE(hosted::timers().empty()) << "a retry timer is left";
    });
    close_at(12100);
    EXPECT_EQ(run_program(), 0);

    if (GetParam().repaired_after_ms != 0) {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_owner(), main_window());
        EXPECT_EQ(history.repaired_at - copied_at, GetParam().repaired_after_ms);
    } else {
        EXPECT_EQ(hosted::clipboard_text(), broken) << "repaired after giving up";
        // The check at the change, then the 19 tries, then nothing.
        EXPECT_EQ(opens_after - opens_before_copy, 20);
    }
    EXPECT_LE(history.most_timers, 1u);
    EXPECT_TRUE(hosted::message_boxes().empty());
    EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "a block leaked";
    EXPECT_TRUE(clipboard_unlocked());
}

INSTANTIATE_TEST_SUITE_P(Holds, BusyClipboard,
                         ::testing::Values(Hold{"free_at_first_retry", 10, 15},
                                           Hold{"free_at_fourth_retry", 55, 60},
                                           Hold{"free_at_first_doubled_retry", 110, 135},
                                           Hold{"free_at_first_quarter_second_step", 400, 555},
                                           Hold{"held_1_s", 1000, 1055},
                                           Hold{"held_2_4_s_free_at_last_retry", 2400, 2500},
                                           Hold{"never_free_in_time", 2600, 0}),
                         ByLabel());

TEST_F(Neighbours, ChangesThatPileUpFoldIntoOneTimerAndTheLatestTextIsRepaired) {
    History history;
    history.hold_ms = 25;
    join_history(history);
    copy_at(500, broken);
    copy_at(527, u"ttp://example.org/\r\nz"); // while a retry of the first waits
    close_at(1000);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_text(), u"http://example.org/z") << shown(hosted::clipboard_text());
    EXPECT_LE(history.most_timers, 1u) << "a second timer for a second change";
    EXPECT_TRUE(hosted::timers().empty());
}

// A retry looks at whatever the clipboard holds when it runs: after the
// switch-off it would repair a text copied while the watching is off.
TEST_F(Neighbours, SwitchingOffWhileARetryWaitsEndsTheRetries) {
    History history;
    history.hold_ms = 100;
    join_history(history);
    copy_at(500, broken);
    hosted::add_step_at(520, "switch off", [] {
        ASSERT_EQ(hosted::timers().size(), 1u) << "no retry is waiting";
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    hosted::add_step_at(620, "copy a broken URL while off", [] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://off/\r\nx"));
    });
    hosted::add_step_at(1000, "look", [] {
        EXPECT_TRUE(hosted::timers().empty());
        EXPECT_EQ(hosted::clipboard_text(), u"ttp://off/\r\nx") << "repaired while off";
    });
    close_at(1100);
    EXPECT_EQ(run_program(), 0);
    EXPECT_FALSE(connect_checked());
}

TEST_F(Neighbours, AQuietClipboardSetsNoTimer) {
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("copy plain text", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"words")); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::timers_set(), 0u);
}

TEST_F(Neighbours, ARefusedTimerGivesUpAtOnce) {
    History history;
    history.hold_ms = 10;
    join_history(history);
    hosted::fail_call(hosted::Call::SetTimer, 1, true);
    int opens_before_copy = -1;
    copy_at(500, broken, &opens_before_copy);
    close_at(1000);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_text(), broken);
    EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard) - opens_before_copy, 1);
    EXPECT_TRUE(hosted::timers().empty());
}

// A second refusal while a retry waits resets the timer; when the platform
// refuses that, the change is given up and no timer is left ticking.
TEST_F(Neighbours, ARefusedResetOfTheWaitingTimerLeavesNoTimer) {
    History history;
    history.hold_ms = 25;
    join_history(history);
    copy_at(500, broken);
    hosted::add_step_at(527, "copy again while a retry waits; the reset refused", [] {
        ASSERT_EQ(hosted::timers().size(), 1u) << "no retry is waiting";
        hosted::fail_call(hosted::Call::SetTimer);
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://example.org/\r\nz"));
    });
    int opens = 0;
    hosted::add_step_at(600, "look", [&] {
        EXPECT_EQ(hosted::faults_fired(), 1);
        EXPECT_TRUE(hosted::timers().empty()) << "a timer is left ticking";
        opens = hosted::calls_made(hosted::Call::OpenClipboard);
    });
    close_at(1000);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_text(), u"ttp://example.org/\r\nz");
    EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard), opens) << "woken after giving up";
}

// vorlent first in the chain, a member behind it that stops answering.
TEST_F(Neighbours, AHungSuccessorDelaysNothingForLongAndMissesTheNoticesItDidNotTake) {
    HWND hung = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("the member behind stops answering", [hung] { hosted::set_window_hung(hung, true); });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(2500, "look", [] {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << "no repair while the member hangs";
    });
    DWORD second_copy_at = 0, second_repair_at = 0;
    hosted::add_step_at(6000, "copy again, the member hung for 6 s", [&] {
        second_copy_at = hosted::clock_ms();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://b/\r\nc"));
    });
    hosted::add_step_at(6001, "look again", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://b/c");
        second_repair_at = hosted::clock_ms();
    });
    int draws_while_hung = -1;
    hosted::add_step_at(7000, "the member answers again", [&] {
        draws_while_hung = hosted::foreign_viewer_draws(hung);
        hosted::set_window_hung(hung, false);
    });
    close_at(8000);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(second_repair_at - second_copy_at, 1u) << "waited for a member hung for 5 s";
    // Joining reached it before it hung. The notices of both copies and
    // their repairs were given up, after the timeout or at once after 5 s,
    // and never reach it: a send that nobody took is cancelled.
    EXPECT_EQ(draws_while_hung, 1);
    EXPECT_EQ(hosted::foreign_viewer_draws(hung), 1);
    EXPECT_EQ(hosted::clipboard_viewer(), hung) << "the chain was not handed on";
}

TEST_F(Neighbours, TheMenuOpensAndQuitWorksWhileTheSuccessorHangs) {
    HWND hung = join_viewer(hosted::ViewerBehaviour::Forwards);
    hosted::answer_next_popup(IDM_QUIT);
    step("the member behind stops answering", [hung] { hosted::set_window_hung(hung, true); });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    hosted::add_step_at(3000, "right press on the icon",
                        [] { hosted::mouse_on_icon(main_window(), 0, WM_RBUTTONDOWN); });
    EXPECT_EQ(run_program(), 0) << "Quit did not end the program";
    EXPECT_EQ(hosted::popup_calls().size(), 1u);
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_EQ(hosted::clipboard_viewer(), hung);
}

const char16_t exclude_mark[] = u"ExcludeClipboardContentFromMonitorProcessing";
const char16_t history_mark[] = u"CanIncludeInClipboardHistory";
const char16_t cloud_mark[] = u"CanUploadToCloudClipboard";

std::string dword_bytes(DWORD value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

struct Mark {
    const char16_t *name;
    std::string bytes;
    bool unrendered; // promised, never rendered by the copying program
};

struct MarkCase {
    const char *label;
    std::vector<Mark> marks;
    bool repaired;
};

std::ostream &operator<<(std::ostream &out, const MarkCase &c) {
    return out << c.label;
}

// The two consent marks hold a DWORD: 0 keeps the text out of the history or
// the cloud, nonzero allows it. The exclusion mark counts by its presence.
const MarkCase mark_cases[] = {
    {"exclude_zero", {{exclude_mark, dword_bytes(0), false}}, false},
    {"exclude_one", {{exclude_mark, dword_bytes(1), false}}, false},
    {"exclude_one_byte", {{exclude_mark, "\1", false}}, false},
    {"history_zero", {{history_mark, dword_bytes(0), false}}, false},
    {"history_one", {{history_mark, dword_bytes(1), false}}, true},
    {"history_all_bits", {{history_mark, dword_bytes(0xFFFFFFFF), false}}, true},
    {"history_longer_than_a_dword", {{history_mark, dword_bytes(1) + "more", false}}, true},
    {"history_three_bytes", {{history_mark, std::string("\1\0\0", 3), false}}, false},
    {"history_one_byte", {{history_mark, "\1", false}}, false},
    {"history_never_rendered", {{history_mark, "", true}}, false},
    {"cloud_zero", {{cloud_mark, dword_bytes(0), false}}, false},
    {"cloud_one", {{cloud_mark, dword_bytes(1), false}}, true},
    {"both_one",
     {{history_mark, dword_bytes(1), false}, {cloud_mark, dword_bytes(1), false}},
     true},
    {"history_one_cloud_zero",
     {{history_mark, dword_bytes(1), false}, {cloud_mark, dword_bytes(0), false}},
     false},
    {"history_zero_cloud_one",
     {{history_mark, dword_bytes(0), false}, {cloud_mark, dword_bytes(1), false}},
     false},
    {"both_one_and_exclude",
     {{history_mark, dword_bytes(1), false},
      {cloud_mark, dword_bytes(1), false},
      {exclude_mark, "\1", false}},
     false},
};

class PrivacyMark : public Scenario, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(PrivacyMark, MarkedTextIsLeftWithEveryFormatAndAllowedTextIsRepaired) {
    const MarkCase &c = GetParam();
    step("a password manager copies a broken URL with its marks", [&] {
        std::vector<hosted::ClipFormat> formats = {
            hosted::unicode_text(broken), hosted::raw_format(CF_TEXT, "http://example.com/a\r\nb")};
        for (const Mark &mark : c.marks) {
            formats.push_back(hosted::raw_format(RegisterClipboardFormatW(mark.name), mark.bytes));
            formats.back().unrendered = mark.unrendered;
        }
        ASSERT_TRUE(hosted::foreign_copy(copier(), formats));
    });
    DWORD sequence = 0;
    step("remember", [&] { sequence = hosted::clipboard_sequence(); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    if (c.repaired) {
        EXPECT_EQ(hosted::clipboard_text(), repaired) << shown(hosted::clipboard_text());
        EXPECT_EQ(formats_set(), std::vector<UINT>{CF_UNICODETEXT});
        EXPECT_EQ(hosted::clipboard_owner(), main_window());
    } else {
        EXPECT_EQ(hosted::clipboard_text(), broken);
        EXPECT_EQ(formats_set().size(), 2 + c.marks.size());
        EXPECT_EQ(hosted::clipboard_sequence(), sequence) << "the clipboard was emptied or set";
        EXPECT_EQ(hosted::clipboard_owner(), copier());
    }
    EXPECT_TRUE(clipboard_unlocked()) << "a mark was left locked";
    EXPECT_EQ(hosted::memory_misuses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Marks, PrivacyMark, ::testing::ValuesIn(mark_cases), ByLabel());

// A mark whose value cannot be had, because the platform refuses it, is
// taken as a refusal.
struct UnreadableMark {
    const char *label;
    hosted::Call call; // refuses the mark's first read
};

class UnreadableConsentMark : public Neighbours,
                              public ::testing::WithParamInterface<UnreadableMark> {};

TEST_P(UnreadableConsentMark, KeepsTheTextAlone) {
    const hosted::Call call = GetParam().call;
    step("copy a broken URL marked 1, its first read refused", [call] {
        hosted::fail_call(call);
        ASSERT_TRUE(hosted::foreign_copy(
            copier(),
            {hosted::unicode_text(broken),
             hosted::raw_format(RegisterClipboardFormatW(history_mark), dword_bytes(1))}));
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::faults_fired(), 1);
    EXPECT_EQ(hosted::clipboard_text(), broken);
    EXPECT_EQ(hosted::clipboard_owner(), copier());
    EXPECT_TRUE(clipboard_unlocked());
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnreadableConsentMark,
                         ::testing::Values(UnreadableMark{"GetClipboardData",
                                                          hosted::Call::GetClipboardData},
                                           UnreadableMark{"GlobalLock", hosted::Call::GlobalLock}),
                         ByLabel());

TEST_F(Neighbours, ARegisteredFormatThatIsNoMarkDoesNotStopTheRepair) {
    step("copy a broken URL with a private format", [] {
        UINT other = RegisterClipboardFormatW(u"Rich Text Format");
        ASSERT_TRUE(hosted::foreign_copy(
            copier(), {hosted::unicode_text(broken), hosted::raw_format(other, "{\\rtf1}")}));
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::clipboard_text(), repaired);
}

// Two starts at the same moment: the second runs its whole start while the
// first is between its window test and its window.
TEST_F(Neighbours, OfTwoStartsAtOnceOneSurvivesAndTheOtherShowsTheBox) {
    int second_exit = -1;
    hosted::before_call(hosted::Call::RegisterClassW, [&] {
        EXPECT_EQ(FindWindowW(main_name.c_str(), main_name.c_str()), (HWND)NULL)
            << "the race did not happen: the first window exists";
        second_exit = run_program();
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(second_exit, 0);
    ASSERT_EQ(hosted::message_boxes().size(), 1u);
    EXPECT_EQ(hosted::message_boxes()[0].text, u"vorlent is already executed.");
    EXPECT_EQ(hosted::message_boxes()[0].style, (UINT)MB_ICONERROR);
    EXPECT_EQ(hosted::menus_created(), 1u) << "both instances set up";
    EXPECT_FALSE(hosted::mutex_exists(u"Local\\vorlent single instance"))
        << "the mutex outlived the process";
}

TEST_F(Neighbours, AMutexThatCannotBeMadeLeavesTheWindowTestToDecide) {
    hosted::fail_call(hosted::Call::CreateMutexW);
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty());
    EXPECT_EQ(hosted::menus_created(), 1u) << "the start did not go on";
}

} // namespace
