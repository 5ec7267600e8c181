// The text that vorlent replaced, coming back right after the replacement,
// stays as it came: copying the same lines again keeps them, and a program
// that puts its own text back after every replacement gets one.
#include "scenario.h"

#include <memory>

using namespace scenario;

namespace {

using scenario::operator<<;

const std::u16string broken = u"http://example.com/a\r\nb";
const std::u16string repaired = u"http://example.com/ab";
const UINT rich_format = 0xC1A0; // a registered format of the copying program

// vorlent's replacements so far: it empties the clipboard for nothing else.
int rewrites() {
    return hosted::calls_made(hosted::Call::EmptyClipboard);
}

// What a copy gave, once vorlent is done with it: "repaired" with the text
// vorlent put there, "as copied" when the change with `sequence` is still
// there, every format of it, or "changed" with the text of another change.
std::string outcome(DWORD sequence, size_t formats) {
    std::string text = shown(hosted::clipboard_text());
    if (hosted::clipboard_owner() == main_window())
        return "repaired " + text;
    if (hosted::clipboard_sequence() == sequence && formats_set().size() == formats)
        return "as copied " + text;
    return "changed " + text;
}

std::string repaired_to(const std::u16string &text) {
    return "repaired " + shown(text);
}

std::string as_copied(const std::u16string &text) {
    return "as copied " + shown(text);
}

// The copier copies `text` with a format of its own beside it; then what
// vorlent made of it goes to `seen`. `twice`: the platform announces the
// change to vorlent a second time, as Wine does for some copies.
void copy_and_look(std::vector<std::string> &seen, const std::u16string &text, bool twice = false) {
    auto sequence = std::make_shared<DWORD>(0);
    step("copy " + shown(text), [text, twice, sequence] {
        ASSERT_TRUE(hosted::foreign_copy(
            copier(), {hosted::unicode_text(text), hosted::raw_format(rich_format, "{\\rtf1}")}));
        *sequence = hosted::clipboard_sequence();
        if (twice)
            SendMessageW(main_window(), WM_DRAWCLIPBOARD, (WPARAM)copier(), 0);
    });
    step("look", [&seen, sequence] { seen.push_back(outcome(*sequence, 2)); });
}

// The same at `at_ms` on the test clock.
void copy_and_look_at(DWORD at_ms, std::vector<std::string> &seen, const std::u16string &text) {
    auto sequence = std::make_shared<DWORD>(0);
    hosted::add_step_at(at_ms, "copy " + shown(text), [text, sequence] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), text));
        *sequence = hosted::clipboard_sequence();
    });
    hosted::add_step_at(at_ms, "look",
                        [&seen, sequence] { seen.push_back(outcome(*sequence, 1)); });
}

class RepairMemory : public Scenario {
  protected:
    void finish() {
        close_step();
        EXPECT_EQ(run_program(), 0);
        EXPECT_EQ(hosted::steps_left(), 0u) << "steps not run";
        EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "blocks left over";
        EXPECT_EQ(hosted::memory_misuses(), 0u);
    }
};

struct ThreeCopiesCase {
    const char *label;
    bool announced_twice;
};

class ThreeCopies : public RepairMemory, public ::testing::WithParamInterface<ThreeCopiesCase> {};

// The user's copies of the same lines alternate: repaired, kept, repaired.
TEST_P(ThreeCopies, AlternateBetweenRepairedAndAsCopied) {
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i)
        copy_and_look(seen, broken, GetParam().announced_twice);
    finish();
    EXPECT_EQ(seen, (std::vector<std::string>{repaired_to(repaired), as_copied(broken),
                                              repaired_to(repaired)}));
    EXPECT_EQ(rewrites(), 2);
}

const ThreeCopiesCase three_copies_cases[] = {
    {"each change announced once", false},
    {"each change announced twice", true},
};

INSTANTIATE_TEST_SUITE_P(Notices, ThreeCopies, ::testing::ValuesIn(three_copies_cases), ByLabel());

// What comes between the replacement and the same text copied again.
struct BetweenCase {
    const char *label;
    std::vector<hosted::ClipFormat> between;
    bool kept; // the text copied again stays as copied
};

class Between : public RepairMemory, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(Between, ForgetsTheReplacementUnlessItIsTheReplacementAgain) {
    std::vector<std::string> seen;
    copy_and_look(seen, broken);
    step("another change", [] { ASSERT_TRUE(hosted::foreign_copy(copier(), GetParam().between)); });
    copy_and_look(seen, broken);
    finish();
    EXPECT_EQ(seen, (std::vector<std::string>{repaired_to(repaired), GetParam().kept
                                                                         ? as_copied(broken)
                                                                         : repaired_to(repaired)}));
}

const BetweenCase between_cases[] = {
    {"plain text", {hosted::unicode_text(u"some words")}, false},
    {"another broken URL", {hosted::unicode_text(u"ttp://other.example/")}, false},
    {"a picture and no text", {hosted::raw_format(8, std::string(40, '\0'))}, false},
    {"an empty clipboard", {}, false},
    // A clipboard history setting the replacement again, as it saw it.
    {"the replacement again", {hosted::unicode_text(repaired)}, true},
    {"the replacement again, with a format of its own",
     {hosted::unicode_text(repaired), hosted::raw_format(rich_format, "x")},
     true},
};

INSTANTIATE_TEST_SUITE_P(Changes, Between, ::testing::ValuesIn(between_cases), ByLabel());

// Two changes before vorlent's check, the second holding the replaced text
// again. Of one owner, they are one copy set twice (Wine importing an X
// copy, a history setting the copy again): kept. Of another owner after
// the copier's, the second rewrote the copy: not the copy after the repair.
struct TwiceCase {
    const char *label;
    bool first_is_the_copy; // else another text comes first
    bool second_by_another_owner;
    bool kept;
};

class SetTwice : public RepairMemory, public ::testing::WithParamInterface<TwiceCase> {};

TEST_P(SetTwice, AtOnceBeforeTheCheck) {
    std::vector<std::string> seen;
    copy_and_look(seen, broken);
    support::ChainMember other;
    join_member(other, u"other program");
    auto sequence = std::make_shared<DWORD>(0);
    step("two changes at once", [&other, sequence] {
        const TwiceCase &c = GetParam();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), c.first_is_the_copy ? broken : u"words"));
        ASSERT_TRUE(
            hosted::foreign_copy_text(c.second_by_another_owner ? other.window : copier(), broken));
        *sequence = hosted::clipboard_sequence();
    });
    step("look", [&seen, sequence] { seen.push_back(outcome(*sequence, 1)); });
    finish();
    EXPECT_EQ(seen, (std::vector<std::string>{repaired_to(repaired), GetParam().kept
                                                                         ? as_copied(broken)
                                                                         : repaired_to(repaired)}));
}

const TwiceCase twice_cases[] = {
    {"the copy set twice by its owner", true, false, true},
    {"another text, then the copy by another owner", false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Owners, SetTwice, ::testing::ValuesIn(twice_cases), ByLabel());

struct LaterCase {
    const char *label;
    DWORD after_ms;
    bool kept;
};

class Later : public RepairMemory, public ::testing::WithParamInterface<LaterCase> {};

TEST_P(Later, TheSameTextCopiedAgainIsKeptOnlyWithinTenSeconds) {
    std::vector<std::string> seen;
    copy_and_look_at(1000, seen, broken);
    copy_and_look_at(1000 + GetParam().after_ms, seen, broken);
    hosted::add_step_at(1000 + GetParam().after_ms, "another program closes vorlent",
                        [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 0u);
    EXPECT_EQ(seen, (std::vector<std::string>{repaired_to(repaired), GetParam().kept
                                                                         ? as_copied(broken)
                                                                         : repaired_to(repaired)}));
}

const LaterCase later_cases[] = {
    {"a moment later", 50, true},
    {"ten seconds later", 10000, true},
    {"just over ten seconds later", 10001, false},
    {"a day later", 86400000, false},
};

INSTANTIATE_TEST_SUITE_P(Times, Later, ::testing::ValuesIn(later_cases), ByLabel());

struct OneUnitCase {
    const char *label;
    size_t at;
    char16_t unit;
};

class OneUnitChanged : public RepairMemory, public ::testing::WithParamInterface<OneUnitCase> {};

// The fingerprint covers every unit whole: a text of the same length that
// differs in one unit anywhere is another copy, repaired as any other.
TEST_P(OneUnitChanged, IsRepaired) {
    std::u16string other = broken;
    other[GetParam().at] = GetParam().unit;
    ASSERT_NE(other, broken);
    std::vector<std::string> seen;
    copy_and_look(seen, broken);
    copy_and_look(seen, other);
    finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], repaired_to(repaired));
    EXPECT_EQ(seen[1].rfind("repaired ", 0), 0u) << seen[1];
    EXPECT_EQ(rewrites(), 2);
}

const OneUnitCase one_unit_cases[] = {
    {"first", 0, u' '},          {"middle", 11, u'f'},
    {"last", 22, u'c'},          {"last, only its high byte", 22, u'\u0162'},
    {"a line break", 20, u'\n'},
};

INSTANTIATE_TEST_SUITE_P(Units, OneUnitChanged, ::testing::ValuesIn(one_unit_cases), ByLabel());

// Switched off, off means off: what was replaced before counts no more, and
// a replacement made by a check queued before the switch is not remembered.
struct SwitchCase {
    const char *label;
    std::function<void()> steps; // ending switched on
    bool kept;                   // the text copied after them stays as copied
};

class SwitchingOff : public RepairMemory, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchingOff, ForgetsTheReplacement) {
    std::vector<std::string> seen;
    GetParam().steps();
    copy_and_look(seen, broken);
    finish();
    EXPECT_EQ(seen, std::vector<std::string>{GetParam().kept ? as_copied(broken)
                                                             : repaired_to(repaired)});
    EXPECT_TRUE(connect_checked());
}

void switch_step() {
    step("double-click the icon", [] { hosted::user_double_clicks_icon(main_window(), 0); });
}

const SwitchCase switch_cases[] = {
    {"off and on",
     [] {
         step("copy", [] { hosted::foreign_copy_text(copier(), broken); });
         switch_step();
         switch_step();
     },
     false},
    {"the same text copied while off, examined on switching on",
     [] {
         step("copy", [] { hosted::foreign_copy_text(copier(), broken); });
         switch_step();
         step("copy while off", [] { hosted::foreign_copy_text(copier(), broken); });
         step("switch on", [] {
             EXPECT_EQ(hosted::clipboard_text(), broken) << "changed while off";
             hosted::user_double_clicks_icon(main_window(), 0);
         });
         step("look",
              [] { EXPECT_EQ(hosted::clipboard_text(), repaired) << "not repaired on joining"; });
     },
     // The repair on joining is made switched on, and remembered as any other.
     true},
    {"replaced by a check queued before switching off",
     [] {
         step("switch off, then copy before the switch is handled", [] {
             hosted::user_double_clicks_icon(main_window(), 0);
             hosted::foreign_copy_text(copier(), broken);
         });
         step("look, then switch on", [] {
             EXPECT_EQ(hosted::clipboard_text(), repaired) << "the queued check did not run";
             hosted::user_double_clicks_icon(main_window(), 0);
         });
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Switches, SwitchingOff, ::testing::ValuesIn(switch_cases), ByLabel());

// A mark asking clipboard monitors to keep away: the marked text is neither
// repaired nor remembered, and it is a change like another.
struct PrivateCase {
    const char *label;
    bool repaired_first; // the unmarked text is copied and repaired first
};

class MarkedPrivate : public RepairMemory, public ::testing::WithParamInterface<PrivateCase> {};

TEST_P(MarkedPrivate, IsNeitherRepairedNorRemembered) {
    std::vector<std::string> seen;
    if (GetParam().repaired_first)
        copy_and_look(seen, broken);
    auto sequence = std::make_shared<DWORD>(0);
    step("copy marked", [sequence] {
        UINT mark = RegisterClipboardFormatW(u"ExcludeClipboardContentFromMonitorProcessing");
        ASSERT_TRUE(hosted::foreign_copy(
            copier(), {hosted::unicode_text(broken), hosted::raw_format(mark, "\1")}));
        *sequence = hosted::clipboard_sequence();
    });
    step("look", [&seen, sequence] { seen.push_back(outcome(*sequence, 2)); });
    copy_and_look(seen, broken);
    finish();
    std::vector<std::string> want{as_copied(broken), repaired_to(repaired)};
    if (GetParam().repaired_first)
        want.insert(want.begin(), repaired_to(repaired));
    EXPECT_EQ(seen, want);
}

const PrivateCase private_cases[] = {
    {"marked first", false},
    {"marked after a replacement", true},
};

INSTANTIATE_TEST_SUITE_P(Orders, MarkedPrivate, ::testing::ValuesIn(private_cases), ByLabel());

// The text copied again while a clipboard history holds the clipboard open:
// the retry that finds it decides, as the first check would have.
TEST_F(RepairMemory, TheTextBackWhileTheClipboardIsHeldIsKeptByTheRetry) {
    HWND holder = hosted::create_foreign_window(u"holder", u"holder");
    std::vector<std::string> seen;
    copy_and_look_at(1000, seen, broken);
    auto sequence = std::make_shared<DWORD>(0);
    hosted::add_step_at(2000, "copy again, then a history holds the clipboard", [=] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
        *sequence = hosted::clipboard_sequence();
        ASSERT_TRUE(hosted::foreign_open_clipboard(holder));
    });
    hosted::add_step_at(2050, "the history lets go", [] { hosted::foreign_close_clipboard(); });
    hosted::add_step_at(3000, "look", [&seen, sequence] { seen.push_back(outcome(*sequence, 1)); });
    hosted::add_step_at(3000, "another program closes vorlent",
                        [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{repaired_to(repaired), as_copied(broken)}));
    EXPECT_GT(hosted::calls_made(hosted::Call::OpenClipboard), 2) << "no check was refused";
}

// A program that rewrites each copy of "rewrite me" into the broken URL inside
// its notice of the copy: vorlent's check finds only the rewrite, yet the copy
// before it was the change after the last repair, so each rewrite is a new
// text to vorlent and repaired.
TEST_F(RepairMemory, ATextRewrittenInsideTheNoticeOfAnotherCopyIsRepairedEachTime) {
    support::ChainMember rewriter;
    rewriter.on_change = [](HWND window) {
        if (hosted::clipboard_text() == u"rewrite me")
            hosted::foreign_copy_text(window, broken);
    };
    join_member(rewriter, u"rewriter");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        step("copy", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"rewrite me")); });
        step("look", [&seen] { seen.push_back(outcome(0, 0)); });
    }
    finish();
    EXPECT_EQ(seen, std::vector<std::string>(3, repaired_to(repaired)));
    EXPECT_EQ(rewrites(), 3);
}

// ---- Programs that put their own text back ------------------------------------

enum class Undoes { InsideItsNotice, FromItsLoop, ByPolling };

struct FighterCase {
    const char *label;
    Undoes how;
};

const UINT undo_message = 0x8007; // WM_APP + 7: a message of its own

// A program that owns a text and puts it back whenever vorlent replaced it:
// at once inside its chain notice, from its message loop after the notice,
// or on finding a new sequence number when it polls every 10 ms.
struct Fighter {
    Undoes how;
    HWND window = NULL;
    support::ChainMember member;
    std::u16string own;
    DWORD polled_sequence = 0;
    int undone = 0;

    void undo_if_replaced() {
        if (hosted::clipboard_owner() == main_window() && hosted::foreign_copy_text(window, own))
            ++undone;
    }

    void copy(const std::u16string &text) {
        own = text;
        ASSERT_TRUE(hosted::foreign_copy_text(window, own));
    }

    void join() {
        window = desktop_test::make_window(
            [this](HWND w, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                if (message == undo_message) {
                    undo_if_replaced();
                    return 0;
                }
                return support::chain_member_proc(&member, w, message, wparam, lparam);
            },
            u"fighter", u"fighter");
        member.window = window;
        if (how == Undoes::ByPolling)
            return; // no member of the chain
        member.on_change = [this](HWND w) {
            if (how == Undoes::InsideItsNotice)
                undo_if_replaced();
            else
                PostMessageW(w, undo_message, 0, 0);
        };
        member.next = SetClipboardViewer(window);
        add_custom_member(window, &member.next);
    }

    void poll_until(DWORD at, DWORD end) {
        hosted::add_step_at(at, "poll", [this, at, end] {
            DWORD sequence = GetClipboardSequenceNumber();
            if (sequence != polled_sequence) {
                undo_if_replaced();
                polled_sequence = GetClipboardSequenceNumber();
            }
            if (at + 10 < end)
                poll_until(at + 10, end);
        });
    }
};

class AProgramThatUndoes : public RepairMemory,
                           public ::testing::WithParamInterface<FighterCase> {};

TEST_P(AProgramThatUndoes, EveryReplacementGetsOneReplacementOfEachText) {
    const std::u16string second = u"https://example.org/a\nlong/path";
    Fighter fighter;
    fighter.how = GetParam().how;
    HWND viewer = join_viewer(hosted::ViewerBehaviour::Forwards);
    (void)viewer;
    int draws_before = 0;
    step("the program starts", [&] {
        fighter.join();
        draws_before = fighter.member.draws();
    });
    hosted::add_step_at(1000, "it copies", [&] { fighter.copy(broken); });
    hosted::add_step_at(5000, "it copies another text", [&] { fighter.copy(second); });
    if (fighter.how == Undoes::ByPolling)
        fighter.poll_until(1000, 11000);
    int rewrites_at_end = 0;
    hosted::add_step_at(11000, "look", [&] {
        rewrites_at_end = rewrites();
        EXPECT_EQ(hosted::clipboard_text(), second);
        EXPECT_EQ(hosted::clipboard_owner(), fighter.window);
        EXPECT_TRUE(hosted::timers().empty()) << "vorlent still has a timer waiting";
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 0u);
    EXPECT_EQ(rewrites_at_end, 2) << "one replacement of each text";
    EXPECT_EQ(fighter.undone, 2);
    if (fighter.how != Undoes::ByPolling) {
        // Each text: the copy, the replacement, the text put back.
        EXPECT_EQ(fighter.member.draws() - draws_before, 6);
    }
}

const FighterCase fighter_cases[] = {
    {"inside its notice", Undoes::InsideItsNotice},
    {"from its loop", Undoes::FromItsLoop},
    {"by polling", Undoes::ByPolling},
};

INSTANTIATE_TEST_SUITE_P(Ways, AProgramThatUndoes, ::testing::ValuesIn(fighter_cases), ByLabel());

} // namespace
