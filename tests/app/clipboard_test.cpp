// The road of a clipboard change: another program copies, the notice runs
// down a chain with other members, the check repairs or leaves the content.
#include "scenario.h"

#include <cstdio>
#include <cstring>

using namespace scenario;

namespace {

using scenario::operator<<;

const UINT private_format = 0xC1A0; // a registered format of the copying program
const UINT dib_format = 8;          // CF_DIB: a picture, from which no text is made

// Everything the clipboard holds, for telling "untouched" apart.
struct Content {
    std::vector<UINT> formats;
    std::vector<std::vector<unsigned char>> bytes;
    HWND owner;
    DWORD sequence;
};

Content snapshot() {
    Content content;
    content.formats = hosted::clipboard_formats();
    // A synthesized format has its bytes only once someone asked for it.
    for (UINT format : content.formats) {
        if (hosted::clipboard_format_synthesized(format))
            content.bytes.push_back({});
        else
            content.bytes.push_back(
                hosted::clipboard_bytes(format).value_or(std::vector<unsigned char>{}));
    }
    content.owner = hosted::clipboard_owner();
    content.sequence = hosted::clipboard_sequence();
    return content;
}

std::string formats_of(const std::vector<UINT> &formats) {
    std::string out;
    for (UINT format : formats)
        out += " " + std::to_string(format);
    return out.empty() ? " (none)" : out;
}

void expect_untouched(const Content &before) {
    Content now = snapshot();
    EXPECT_EQ(now.formats, before.formats)
        << "formats now" << formats_of(now.formats) << ", before" << formats_of(before.formats);
    EXPECT_TRUE(now.bytes == before.bytes)
        << "the content changed; text now " << shown(hosted::clipboard_text());
    EXPECT_EQ(now.owner, before.owner) << "the owner changed";
    EXPECT_EQ(now.sequence, before.sequence) << "the clipboard was emptied or set";
}

// Only the repaired text is set; the platform offers it in the other text
// formats too.
void expect_replaced_by(const std::u16string &want) {
    EXPECT_EQ(formats_set(), std::vector<UINT>{CF_UNICODETEXT})
        << "formats set" << formats_of(formats_set());
    auto text = hosted::clipboard_text();
    EXPECT_EQ(text, want) << "text " << shown(text) << ", wanted " << shown(want);
    EXPECT_EQ(hosted::clipboard_owner(), main_window()) << "the owner is not vorlent";
}

// Nothing leaked, nothing left open or locked.
void expect_clean_clipboard() {
    EXPECT_FALSE(hosted::clipboard_is_open()) << "left open by " << hosted::clipboard_opener();
    EXPECT_TRUE(clipboard_unlocked()) << "a clipboard block is still locked";
    EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "blocks left over";
    EXPECT_EQ(hosted::memory_misuses(), 0u) << "a handle was misused";
}

size_t checks_run() {
    size_t count = 0;
    for (const auto &record : hosted::messages_of(main_window()))
        if (record.message == WM_CLIPBOARD_CHECK && record.via == hosted::Via::Dispatched)
            ++count;
    return count;
}

std::vector<hosted::ClipFormat> with_other_formats(const std::u16string &text) {
    std::string narrow(text.begin(), text.end());
    return {hosted::unicode_text(text), hosted::raw_format(CF_TEXT, narrow + '\0'),
            hosted::raw_format(private_format, "{\\rtf1 rich}")};
}

std::string bytes_of_units(const std::u16string &units) {
    std::string bytes(units.size() * 2, '\0');
    std::memcpy(&bytes[0], units.data(), bytes.size());
    return bytes;
}

// The chain: a member that joined after vorlent, vorlent, one that joined before.
class ClipboardTest : public Scenario {
  protected:
    HWND back = NULL;
    HWND front = NULL;

    void SetUp() override {
        Scenario::SetUp();
        back = join_viewer(hosted::ViewerBehaviour::Forwards);
        step("another viewer joins",
             [this] { front = join_viewer(hosted::ViewerBehaviour::Forwards); });
    }

    // Ends the program: at once when the untimed steps are done, or at
    // `close_at_ms` on the test clock for tests of timed steps.
    void run(DWORD close_at_ms = 0) {
        if (close_at_ms == 0)
            close_step();
        else
            hosted::add_step_at(close_at_ms, "another program closes vorlent",
                                [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
        EXPECT_EQ(run_program(), 0);
        EXPECT_EQ(hosted::steps_left(), 0u) << "steps not run";
        EXPECT_EQ(chain(), (std::vector<HWND>{front, back})) << describe(chain());
        expect_clean_clipboard();
    }
};

struct RepairCase {
    const char16_t *given;
    const char16_t *repaired; // nullptr: left alone
};

std::ostream &operator<<(std::ostream &out, const RepairCase &c) {
    return out << shown(std::u16string(c.given));
}

class RepairTest : public ClipboardTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairTest, ThroughTheChain) {
    const RepairCase &c = GetParam();
    Content copied;
    int back_draws = 0, front_draws = 0;
    step("copy", [&] {
        ASSERT_TRUE(hosted::foreign_copy(copier(), with_other_formats(c.given)));
        copied = snapshot();
        back_draws = hosted::foreign_viewer_draws(back);
        front_draws = hosted::foreign_viewer_draws(front);
    });
    step("look", [&] {
        if (c.repaired)
            expect_replaced_by(c.repaired);
        else
            expect_untouched(copied);
        // The members behind and in front learn of the replacement too.
        int notices = c.repaired ? 1 : 0;
        EXPECT_EQ(hosted::foreign_viewer_draws(back), back_draws + notices);
        EXPECT_EQ(hosted::foreign_viewer_draws(front), front_draws + notices);
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTest,
    ::testing::Values(
        RepairCase{u"ttp://x/y", u"http://x/y"},
        RepairCase{u"  https://example.com/a/\r\nlong?q=1", u"https://example.com/a/long?q=1"},
        RepairCase{u"ttp://x/\\\r\n/y", u"http://x//y"},
        RepairCase{u"http://x/y and more", u"http://x/y"},
        RepairCase{u"h\r\nttps://x", u"https://x"}, RepairCase{u"\u3000http://x/y", u"http://x/y"},
        RepairCase{u"http://x/y\u3000z", u"http://x/y"},
        RepairCase{u"ttp://x/\xD800y", u"http://x/\xD800y"},
        RepairCase{u"ttp://\xDC00\xFFFF", u"http://\xDC00\xFFFF"},
        RepairCase{u"http://x/y\xFFFF z", u"http://x/y\xFFFF"}, RepairCase{u"http://x/y", nullptr},
        RepairCase{u"https://x/\xD800", nullptr}, RepairCase{u"see http://x/y", nullptr},
        RepairCase{u"HTTP://x/y\r\n", nullptr}, RepairCase{u"ftp://x/\r\ny", nullptr},
        RepairCase{u"", nullptr}, RepairCase{u"http://x/y\xFFFF", nullptr}));

// The emptyings and sets of the clipboard that vorlent made.
int replacements_made() {
    return hosted::calls_made(hosted::Call::EmptyClipboard) +
           hosted::calls_made(hosted::Call::SetClipboardData);
}

TEST_F(ClipboardTest, OwnReplacementEndsTheReaction) {
    DWORD sequence = 0;
    size_t announced = 0, opens = 0, checks = 0;
    int reads = 0, replacing = 0;
    step("copy a broken URL", [&] {
        hosted::foreign_copy(copier(), with_other_formats(u"ttp://x/\r\ny"));
        replacing = replacements_made();
        announced = hosted::clipboard_changes_announced();
        opens = hosted::clipboard_opens_by(main_window());
        checks = checks_run();
        reads = hosted::calls_made(hosted::Call::GetClipboardData);
    });
    step("look", [&] {
        expect_replaced_by(u"http://x/y");
        // Only the first check read the text; the second stopped at the owner.
        EXPECT_EQ(hosted::calls_made(hosted::Call::GetClipboardData) - reads, 1);
        // One EmptyClipboard and one SetClipboardData: a single replacement.
        EXPECT_EQ(replacements_made() - replacing, 2);
        EXPECT_EQ(hosted::clipboard_changes_announced() - announced, 1u);
        // The check of the copy and the check of the replacement, each opening once.
        EXPECT_EQ(checks_run() - checks, 2u);
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()) - opens, 2u);
        sequence = hosted::clipboard_sequence();
        EXPECT_EQ(SendMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0), 0);
        EXPECT_EQ(hosted::clipboard_sequence(), sequence) << "a check changed our own content";
    });
    run();
}

// Content whose owner is vorlent's window is never touched, even text
// that would be repaired from anyone else.
TEST_F(ClipboardTest, ContentOwnedByOurWindowIsLeftAlone) {
    Content copied;
    step("a broken URL is set with vorlent's window as the opener", [&] {
        ASSERT_TRUE(hosted::foreign_copy(main_window(), with_other_formats(u"ttp://ours")));
        ASSERT_EQ(hosted::clipboard_owner(), main_window());
        copied = snapshot();
    });
    step("look", [&] { expect_untouched(copied); });
    run();
}

struct TwoCopies {
    const char *label;
    const char16_t *first;
    const char16_t *second;
    const char16_t *result;
    bool ours; // vorlent ends as the owner
    size_t checks;
};

const TwoCopies two_copies[] = {
    {"broken_then_broken", u"ttp://a", u"ttp://b", u"http://b", true, 3},
    {"broken_then_clean", u"ttp://a", u"http://c", u"http://c", false, 2},
    {"clean_then_broken", u"http://c", u"ttp://b", u"http://b", true, 3},
};

class TwoChanges : public ClipboardTest, public ::testing::WithParamInterface<TwoCopies> {};

TEST_P(TwoChanges, BeforeTheFirstCheck) {
    const TwoCopies &c = GetParam();
    size_t checks = 0;
    int replacing = 0;
    step("copy twice", [&] {
        checks = checks_run();
        hosted::foreign_copy_text(copier(), c.first);
        hosted::foreign_copy_text(copier(), c.second);
        replacing = replacements_made();
    });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(c.result))
            << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_owner(), c.ours ? main_window() : copier());
        EXPECT_EQ(checks_run() - checks, c.checks);
        EXPECT_EQ(replacements_made() - replacing, c.ours ? 2 : 0) << "not one replacement";
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(Copies, TwoChanges, ::testing::ValuesIn(two_copies), ByLabel());

TEST_F(ClipboardTest, CheckQueuedBeforeSwitchingOffStillRuns) {
    size_t checks = 0;
    Content left;
    step("switch off, then copy before the switch is handled", [&] {
        checks = checks_run();
        hosted::user_double_clicks_icon(main_window(), 0);
        hosted::foreign_copy_text(copier(), u"ttp://queued");
    });
    step("look", [&] {
        EXPECT_FALSE(connect_checked());
        EXPECT_EQ(chain(), (std::vector<HWND>{front, back})) << describe(chain());
        expect_replaced_by(u"http://queued");
        EXPECT_EQ(checks_run() - checks, 1u) << "off, yet the replacement was checked";
        hosted::foreign_copy_text(copier(), u"ttp://while-off");
        left = snapshot();
    });
    step("look again, then switch on", [&] {
        expect_untouched(left);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look after switching on", [&] {
        // Joining announces the present content to the new head.
        EXPECT_TRUE(connect_checked());
        expect_replaced_by(u"http://while-off");
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), front, back})) << describe(chain());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 0u);
    expect_clean_clipboard();
}

// The check finds the clipboard held open; the tries that follow come every
// 15 ms, so a holder that lets go at 50 ms is outlasted by the try at 60 ms.
TEST_F(ClipboardTest, ClipboardHeldOpenByAnotherWindow) {
    HWND holder = hosted::create_foreign_window(u"holder", u"holder");
    Content held;
    int opens = 0;
    hosted::add_step_at(100, "copy, then another program opens the clipboard", [&] {
        opens = hosted::calls_made(hosted::Call::OpenClipboard);
        hosted::foreign_copy_text(copier(), u"ttp://held");
        ASSERT_TRUE(hosted::foreign_open_clipboard(holder));
        held = snapshot();
    });
    hosted::add_step_at(150, "look while it is held, then it closes it", [&] {
        EXPECT_EQ(hosted::clipboard_opener(), holder);
        expect_untouched(held);
        EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard) - opens, 4)
            << "the check and three tries, all refused";
        EXPECT_EQ(hosted::timers().size(), 1u) << "no try is waiting";
        hosted::foreign_close_clipboard();
    });
    hosted::add_step_at(170, "look after the next try, copy again", [&] {
        expect_replaced_by(u"http://held");
        EXPECT_TRUE(hosted::timers().empty()) << "a try is still waiting";
        hosted::foreign_copy_text(copier(), u"ttp://next");
    });
    hosted::add_step_at(171, "look at the next change", [] { expect_replaced_by(u"http://next"); });
    run(200);
}

// Switched off before its check ran: the check runs once, as any queued
// check, but its refusal starts no tries, which would look at what is
// copied while the watching is off.
TEST_F(ClipboardTest, ACheckRefusedAfterSwitchingOffIsNotTriedAgain) {
    HWND holder = hosted::create_foreign_window(u"holder", u"holder");
    int opens = 0;
    size_t timers = 0;
    hosted::add_step_at(100, "switch off, copy, another program opens the clipboard", [&] {
        opens = hosted::calls_made(hosted::Call::OpenClipboard);
        timers = hosted::timers_set();
        hosted::user_double_clicks_icon(main_window(), 0);
        hosted::foreign_copy_text(copier(), u"ttp://queued");
        ASSERT_TRUE(hosted::foreign_open_clipboard(holder));
    });
    hosted::add_step_at(125, "it closes it", [] { hosted::foreign_close_clipboard(); });
    hosted::add_step_at(131, "copy a broken URL while off", [] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://while-off/\r\nx"));
    });
    hosted::add_step_at(1000, "look", [&] {
        EXPECT_FALSE(connect_checked());
        EXPECT_EQ(hosted::clipboard_text(), u"ttp://while-off/\r\nx") << "repaired while off";
        EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard) - opens, 1)
            << "the queued check ran once";
        EXPECT_EQ(hosted::timers_set() - timers, 0u) << "a try was set while off";
    });
    run(1100);
}

// Any program can send or post WM_TIMER with our timer's id: with no try
// waiting it must not make vorlent look at the clipboard, switched off (when
// a look would repair a text copied meanwhile) or on.
TEST_F(ClipboardTest, AForgedRetryTimerExaminesNothing) {
    Content copied;
    int opens = 0;
    size_t timers = 0;
    auto forge = [&] {
        copied = snapshot();
        opens = hosted::calls_made(hosted::Call::OpenClipboard);
        timers = hosted::timers_set();
        EXPECT_EQ(SendMessageW(main_window(), WM_TIMER, CLIPBOARD_RETRY_TIMER, 0), 0);
        EXPECT_TRUE(PostMessageW(main_window(), WM_TIMER, CLIPBOARD_RETRY_TIMER, 0));
    };
    auto expect_nothing_done = [&] {
        expect_untouched(copied);
        EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard), opens) << "examined";
        EXPECT_EQ(hosted::timers_set(), timers) << "a timer was set";
    };
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("copy a broken URL while off, forge the timer", [&] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://forged/\r\nx"));
        forge();
    });
    step("look, switch on", [&] {
        expect_nothing_done();
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("forge the timer while on", [&] {
        expect_replaced_by(u"http://forged/x"); // joining looked at it
        forge();
    });
    step("look", expect_nothing_done);
    run();
}

// Content in which no text format is offered. A copy of CF_TEXT alone is
// not such content: Windows offers its text as CF_UNICODETEXT too, and
// vorlent repairs it through that (SynthesizedTextFormats, narrow text).
struct ContentWithoutTextCase {
    const char *label;
    std::vector<hosted::ClipFormat> formats;
};
const ContentWithoutTextCase content_without_text_cases[] = {
    {"empty clipboard", {}},
    {"private format only", {hosted::raw_format(private_format, "ttp://x")}},
    {"picture only", {hosted::raw_format(dib_format, std::string("ttp://x\r\ny") + '\0')}},
};

class ContentWithoutText : public ClipboardTest,
                           public ::testing::WithParamInterface<ContentWithoutTextCase> {};

TEST_P(ContentWithoutText, IsLeftAlone) {
    const ContentWithoutTextCase &c = GetParam();
    Content copied;
    size_t opens = 0;
    step("copy", [&] {
        opens = hosted::clipboard_opens_by(main_window());
        hosted::foreign_copy(copier(), c.formats);
        copied = snapshot();
    });
    step("look", [&] {
        expect_untouched(copied);
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()) - opens, 1u) << "not examined once";
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContentWithoutText, ::testing::ValuesIn(content_without_text_cases),
                         ByLabel());

TEST_F(ClipboardTest, ContentWithoutOwnerWindowIsExamined) {
    step("copy with no window", [] {
        ASSERT_TRUE(hosted::foreign_copy(NULL, {hosted::unicode_text(u" ttp://x")}));
        EXPECT_EQ(hosted::clipboard_owner(), (HWND)NULL);
    });
    step("look", [] { expect_replaced_by(u"http://x"); });
    run();
}

struct SynthesizedTextFormatsCase {
    const char *label;
    std::vector<hosted::ClipFormat> formats;
    const char16_t *repaired; // nullptr: left alone
};
const SynthesizedTextFormatsCase synthesized_text_formats_cases[] = {
    {"narrow text",
     {hosted::raw_format(CF_TEXT, std::string("ttp://x/\r\ny") + '\0')},
     u"http://x/y"},
    {"wide text and a private format", with_other_formats(u" https://x/y"), u"https://x/y"},
    {"clean narrow text", {hosted::raw_format(CF_TEXT, std::string("http://x/y") + '\0')}, nullptr},
};

class SynthesizedTextFormats : public ClipboardTest,
                               public ::testing::WithParamInterface<SynthesizedTextFormatsCase> {};

// With the text formats Windows synthesizes: narrow text is offered as
// CF_UNICODETEXT too, and a replacement is offered in the narrow formats.
TEST_P(SynthesizedTextFormats, Repair) {
    const SynthesizedTextFormatsCase &c = GetParam();
    Content copied;
    step("copy", [&] {
        hosted::foreign_copy(copier(), c.formats);
        copied = snapshot();
    });
    step("look", [&] {
        if (!c.repaired) {
            expect_untouched(copied);
            return;
        }
        expect_replaced_by(c.repaired);
        // Another program reads the narrow form of the replacement.
        std::string narrow = "(not offered)";
        ASSERT_TRUE(OpenClipboard(copier()));
        if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
            narrow = (const char *)GlobalLock(block);
            GlobalUnlock(block);
        }
        CloseClipboard();
        std::u16string want(c.repaired);
        EXPECT_EQ(narrow, std::string(want.begin(), want.end()));
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SynthesizedTextFormats,
                         ::testing::ValuesIn(synthesized_text_formats_cases), ByLabel());

struct UnreadableSourceCase {
    const char *label;
    hosted::Call call; // Call::Count: no fault, the owner does not render
};
const UnreadableSourceCase unreadable_source_cases[] = {
    {"GetClipboardData fails", hosted::Call::GetClipboardData},
    {"GlobalLock fails", hosted::Call::GlobalLock},
    {"owner does not render", hosted::Call::Count},
};

class UnreadableSource : public ClipboardTest,
                         public ::testing::WithParamInterface<UnreadableSourceCase> {};

// The text cannot be had: the owner does not render it, or a call refuses.
TEST_P(UnreadableSource, IsLeftAlone) {
    const UnreadableSourceCase &c = GetParam();
    Content copied;
    int allocations = 0;
    auto copy = [&] {
        if (c.call == hosted::Call::Count) {
            hosted::ClipFormat delayed{CF_UNICODETEXT, {}, true};
            hosted::foreign_copy(copier(), {delayed, hosted::raw_format(private_format, "x")});
        } else {
            hosted::fail_call(c.call, 1, true);
            hosted::foreign_copy(copier(), with_other_formats(u"ttp://x/\r\ny"));
        }
        copied = snapshot();
        allocations = hosted::calls_made(hosted::Call::GlobalAlloc);
    };
    step("copy", copy);
    step("look, and check once more directly", [&] {
        expect_untouched(copied);
        EXPECT_EQ(hosted::calls_made(hosted::Call::GlobalAlloc), allocations)
            << "the text reached the repair";
        expect_clean_clipboard();
        EXPECT_EQ(SendMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0), 0);
        expect_untouched(copied);
        expect_clean_clipboard();
        hosted::reset_faults();
        hosted::foreign_copy_text(copier(), u"ttp://readable");
    });
    step("the next change is repaired", [] { expect_replaced_by(u"http://readable"); });
    run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSource, ::testing::ValuesIn(unreadable_source_cases),
                         ByLabel());

struct MalformedTextBlockCase {
    const char *label;
    std::string bytes;
    const char16_t *repaired; // nullptr: left alone
};
const std::u16string malformed_url = u"ttp://x/\r\ny";
const MalformedTextBlockCase malformed_text_block_cases[] = {
    {"no NUL", bytes_of_units(malformed_url), nullptr},
    {"no NUL, odd size", bytes_of_units(malformed_url) + 'z', nullptr},
    {"NUL, then an odd byte", bytes_of_units(malformed_url + u'\0') + 'z', u"http://x/y"},
    {"NUL inside, not at the end", bytes_of_units(malformed_url + u'\0' + u"rest"), u"http://x/y"},
    {"one byte", std::string("t"), nullptr},
    {"0 bytes", std::string(), nullptr},
    {"a lone NUL", std::string(2, '\0'), nullptr},
};

class MalformedTextBlock : public ClipboardTest,
                           public ::testing::WithParamInterface<MalformedTextBlockCase> {};

// Blocks that break the rules of CF_UNICODETEXT.
TEST_P(MalformedTextBlock, IsTakenOnlyUpToItsNul) {
    const MalformedTextBlockCase &c = GetParam();
    // Windows makes the last unit NUL when text is set; kept as given, the
    // blocks show that vorlent reads within the block and finds no text
    // where it has no terminator.
    hosted::keep_unterminated_text(true);
    Content copied;
    step("copy", [&] {
        hosted::foreign_copy(copier(), {hosted::raw_format(CF_UNICODETEXT, c.bytes),
                                        hosted::raw_format(private_format, "x")});
        copied = snapshot();
    });
    step("look", [&] {
        if (c.repaired)
            expect_replaced_by(c.repaired);
        else
            expect_untouched(copied);
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MalformedTextBlock, ::testing::ValuesIn(malformed_text_block_cases),
                         ByLabel());

TEST_F(ClipboardTest, LargeBlocks) {
    const size_t units = 32u << 20; // 64 MiB of text
    std::u16string no_nul(units, u'x');
    no_nul.replace(0, 6, u"ttp://");
    std::u16string long_url = u"ttp://" + std::u16string(units / 4, u'a') + u"\r\nb";
    std::u16string long_repaired = u"http://" + std::u16string(units / 4, u'a') + u"b";
    hosted::keep_unterminated_text(true); // a block with no NUL, as no Windows reader gets it
    Content copied;
    step("copy 64 MiB without a NUL", [&] {
        hosted::foreign_copy(copier(), {hosted::unicode_units(no_nul)});
        copied = snapshot();
    });
    step("look, copy a long URL", [&] {
        expect_untouched(copied);
        hosted::foreign_copy_text(copier(), long_url);
    });
    step("look", [&] {
        auto text = hosted::clipboard_text();
        EXPECT_TRUE(text == long_repaired) << "got " << shown(text);
        EXPECT_EQ(hosted::clipboard_owner(), main_window());
    });
    run();
}

// What a replacement that the platform refuses leaves on the clipboard.
enum class Left { Untouched, UsersText, Nothing };

struct RefusedReplacementCase {
    const char *label;
    hosted::Call call;
    int nth;
    bool and_after;
    Left left;
};
const RefusedReplacementCase refused_replacement_cases[] = {
    {"emptying refused", hosted::Call::EmptyClipboard, 1, false, Left::Untouched},
    {"repaired text refused", hosted::Call::SetClipboardData, 1, false, Left::UsersText},
    // The repaired block is the first allocation, the copy of the text the second.
    {"no memory for the copy of the text", hosted::Call::GlobalAlloc, 2, false, Left::Untouched},
    {"every text refused", hosted::Call::SetClipboardData, 1, true, Left::Nothing},
};

class RefusedReplacement : public ClipboardTest,
                           public ::testing::WithParamInterface<RefusedReplacementCase> {};

// Emptying frees the copy's blocks: vorlent keeps a copy of the text to put
// back when the repaired one is refused, and does not empty at all without
// one. Only a clipboard that refuses every text is left empty.
TEST_P(RefusedReplacement, KeepsTheUsersText) {
    const RefusedReplacementCase &c = GetParam();
    const std::u16string given = u"ttp://refused/\r\nx";
    Content copied;
    int back_draws = 0;
    step("copy while the replacement fails", [&] {
        hosted::fail_call(c.call, c.nth, c.and_after);
        hosted::foreign_copy(copier(), with_other_formats(given));
        copied = snapshot();
        back_draws = hosted::foreign_viewer_draws(back);
    });
    step("look", [&] {
        EXPECT_GE(hosted::faults_fired(), 1);
        switch (c.left) {
        case Left::Untouched:
            expect_untouched(copied);
            EXPECT_EQ(hosted::foreign_viewer_draws(back), back_draws) << "a change was announced";
            break;
        case Left::UsersText:
            // Only the text: the copy's other formats went with the emptying.
            expect_replaced_by(given);
            EXPECT_EQ(hosted::foreign_viewer_draws(back), back_draws + 1);
            break;
        case Left::Nothing:
            EXPECT_TRUE(hosted::clipboard_formats().empty())
                << formats_of(hosted::clipboard_formats());
            break;
        }
        EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "a refused block was kept";
        EXPECT_EQ(hosted::memory_misuses(), 0u);
        hosted::reset_faults();
        hosted::foreign_copy_text(copier(), u"ttp://accepted");
    });
    step("look at the next change", [] { expect_replaced_by(u"http://accepted"); });
    run();
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedReplacement, ::testing::ValuesIn(refused_replacement_cases),
                         ByLabel());

// One change with each call of the check and the replacement failing at
// its first, second, ... call, once or from then on. The clipboard ends with
// the repaired text, the copy untouched, or the copy's text put back; empty
// only when every text is refused from then on; and clean.
TEST_F(ClipboardTest, SweepOfFailingCallsInOneChange) {
    const std::vector<hosted::Call> calls = {
        hosted::Call::OpenClipboard,    hosted::Call::IsClipboardFormatAvailable,
        hosted::Call::GetClipboardData, hosted::Call::GlobalLock,
        hosted::Call::GlobalAlloc,      hosted::Call::GetStringTypeW,
        hosted::Call::EmptyClipboard,   hosted::Call::SetClipboardData};
    const std::u16string given = u"  ttp://x/\\\r\ny\u2003z";
    for (bool and_after : {false, true}) {
        int emptied = 0, put_back = 0;
        auto run_one = [&](const Fault &fault) {
            Content copied;
            int fired = 0;
            step("copy", [&] {
                fault.plan();
                hosted::foreign_copy(copier(), with_other_formats(given));
                copied = snapshot();
            });
            step("look", [&] {
                fired = hosted::faults_fired();
                auto text = hosted::clipboard_text();
                if (hosted::clipboard_owner() == copier()) {
                    expect_untouched(copied);
                } else if (!text) {
                    ++emptied;
                    EXPECT_TRUE(and_after && fault.call == hosted::Call::SetClipboardData)
                        << "the copy is lost";
                } else if (*text == given) {
                    ++put_back;
                    expect_replaced_by(given);
                } else if (fault.call == hosted::Call::GetStringTypeW) {
                    // A failed query counts as no whitespace: U+2003 then stays.
                    EXPECT_TRUE(text == u"http://x/y" || text == u"http://x/y\u2003z")
                        << shown(text);
                } else {
                    expect_replaced_by(u"http://x/y");
                }
                EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "blocks left over";
                hosted::reset_faults();
                hosted::foreign_copy_text(copier(), u"ttp://next");
            });
            step("the next change is repaired", [] { expect_replaced_by(u"http://next"); });
            run();
            return fired > 0;
        };
        SweepCount count = sweep_faults(
            calls, and_after, [this] { SetUp(); }, run_one);
        if (!and_after) {
            EXPECT_EQ(emptied, 0) << "a passing failure left the clipboard empty";
            EXPECT_GT(put_back, 0) << "no failure took the road that puts the text back";
        }
        std::string mode = and_after ? "from_then_on" : "once";
        RecordProperty("faults_" + mode, count.injected);
        RecordProperty("emptied_" + mode, emptied);
        std::printf("failing %s: %d faults injected in %d runs; the text put back %d times, the "
                    "clipboard empty afterwards %d times\n",
                    mode.c_str(), count.injected, count.runs, put_back, emptied);
    }
}

} // namespace
