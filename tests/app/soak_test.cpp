// A long run: 10,000 clipboard changes of every kind, the same text copied
// again among them, switches off and on, and chain members joining and
// leaving; each change is checked against an expectation made with the text,
// and nothing may be left over at the end.
#include "scenario.h"

#include <algorithm>
#include <random>

using namespace scenario;

namespace {

// A copied text and what the clipboard must hold once vorlent is done with
// it while watching: the text itself when it is to be left alone.
struct Copy {
    std::u16string text;
    std::u16string expected;
    bool repaired;
};

class Generator {
  public:
    explicit Generator(unsigned seed) : random(seed) {}

    Copy next() {
        std::u16string scheme = pick({u"http://", u"https://"});
        std::u16string url = scheme + body();
        switch (below(8)) {
        case 0: // clean
            return {url, url, false};
        case 1: // the first letter lost
            return {url.substr(1), url, true};
        case 2: // whitespace in front
            return {pick({u" ", u"\t", u"\r\n", u"\u3000", u"  \n"}) + url, url, true};
        case 3: // broken over lines, anywhere, the prefix included
            return {with_breaks(url), url, true};
        case 4: // cut at whitespace
            return {url + pick({u" ", u"\t", u"\u00A0", u"\u2003"}) + u"and more", url, true};
        case 5: { // not a URL to repair
            std::u16string other = pick({u"see ", u"HTTP://", u"ftp://", u"x", u"\"", u"h ttp://"});
            return {other + body(), other + body_last, false};
        }
        case 6: // a clean URL with a trailing backslash stays as it is
            return {url + u"\\", url + u"\\", false};
        default: { // everything at once; " tail" stays on the URL's last line, since
                   // on a line of its own, indented like the first, it would join
            std::u16string broken = with_breaks(url.substr(1), false);
            return {u" " + broken + u" tail", url, true};
        }
        }
    }

    size_t below(size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(random);
    }

  private:
    std::mt19937 random;
    std::u16string body_last;

    std::u16string pick(std::initializer_list<const char16_t *> choices) {
        return *(choices.begin() + below(choices.size()));
    }

    // Starts with a letter that begins no prefix; holds no whitespace.
    std::u16string body() {
        static const std::u16string units =
            u"abcdefgijklmnopqrsuvwxyz0123456789/.-_?=&%#\u00E9\u4E2D\xD83D\xDE00";
        std::u16string out = u"e";
        size_t length = below(40);
        for (size_t i = 0; i < length; ++i)
            out += units[below(units.size())];
        // Not the sentence's punctuation at the end, which a repair drops,
        // nor a '-', which leaves a repair undone.
        if (out.back() == u'.' || out.back() == u'?' || out.back() == u'-')
            out += u'x';
        body_last = out;
        return out;
    }

    std::u16string with_breaks(std::u16string text, bool at_the_end_too = true) {
        size_t breaks = 1 + below(3);
        for (size_t i = 0; i < breaks; ++i) {
            size_t at = below(text.size() + (at_the_end_too ? 1 : 0));
            text.insert(at, pick({u"\r\n", u"\n", u"\r", u"\\\r\n", u"\\\\\n", u"\\\r\\\n"}));
        }
        return text;
    }
};

using SoakTest = Scenario;

TEST_F(SoakTest, TenThousandChanges) {
    const int changes = 10000;
    Generator generator(20261218);
    HWND first = join_viewer(hosted::ViewerBehaviour::Forwards);
    std::vector<HWND> members{first};

    // The model of the clipboard and of the switch.
    bool on = true;
    bool has_content = false;
    std::u16string clip_text;
    bool clip_ours = false;
    std::optional<std::u16string> clip_repair; // what the present text becomes when examined
    // The text vorlent replaced last and its replacement, until the change
    // after it decides: the replaced text back is kept as it came.
    std::optional<std::u16string> replaced, replacement;
    size_t clip_formats = 0;
    bool pending = false;    // the last step changed something to verify
    bool after_copy = false; // and that was a copy
    Copy last{};
    int copied = 0, repaired = 0, left_alone = 0, kept = 0, switches = 0, joins = 0, leaves = 0;

    // One step verifies what the previous one caused and then acts again.
    std::function<void()> soak_step = [&] {
        SCOPED_TRACE("after change " + std::to_string(copied));
        if (pending) {
            pending = false;
            bool examined = on && has_content && !clip_ours;
            bool back = examined && replaced == clip_text;
            if (examined && replacement != clip_text)
                replaced.reset(), replacement.reset();
            bool fixed = examined && !back && clip_repair.has_value();
            if (fixed) {
                replaced = clip_text;
                replacement = *clip_repair;
                clip_text = *clip_repair;
                clip_ours = true;
                clip_formats = 1;
                clip_repair.reset();
            }
            if (after_copy)
                fixed ? ++repaired : back ? ++kept : ++left_alone;
            auto text = hosted::clipboard_text();
            if (has_content) {
                EXPECT_EQ(text, clip_text) << "copied " << shown(last.text) << ", got "
                                           << shown(text) << ", watching " << on;
            }
            EXPECT_EQ(hosted::clipboard_owner(), clip_ours ? main_window() : copier());
            EXPECT_EQ(formats_set().size(), clip_formats);
        }
        EXPECT_EQ(connect_checked(), on);
        if (copied == changes) {
            PostMessageW(main_window(), WM_CLOSE, 0, 0);
            return;
        }

        size_t action = generator.below(100);
        if (action < 4) {
            ++switches;
            hosted::user_double_clicks_icon(main_window(), 0);
            on = !on;
            replaced.reset(), replacement.reset(); // switching off forgets
            // Joining again looks at what the clipboard holds at that moment.
            pending = on;
            after_copy = false;
        } else if (action < 6 && members.size() < 6) {
            ++joins;
            members.push_back(join_viewer(hosted::ViewerBehaviour::Forwards));
        } else if (action < 8 && members.size() > 1) {
            ++leaves;
            size_t at = generator.below(members.size());
            hosted::foreign_viewer_leave(members[at]);
            members.erase(members.begin() + at);
        } else {
            // One copy in ten is the same text again, the user's way of
            // keeping what was copied.
            if (copied == 0 || generator.below(10) != 0)
                last = generator.next();
            bool with_formats = generator.below(4) == 0;
            std::vector<hosted::ClipFormat> formats{hosted::unicode_text(last.text)};
            if (with_formats)
                formats.push_back(hosted::raw_format(0xC1A0, "{\\rtf1 x}"));
            EXPECT_TRUE(hosted::foreign_copy(copier(), formats));
            ++copied;
            has_content = true;
            clip_text = last.text;
            clip_ours = false;
            clip_repair =
                last.repaired ? std::optional<std::u16string>(last.expected) : std::nullopt;
            clip_formats = formats.size();
            pending = true;
            after_copy = true;
        }
        step("soak", soak_step);
    };
    step("soak", soak_step);

    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(copied, changes);
    EXPECT_EQ(repaired + left_alone + kept, changes);
    EXPECT_GT(kept, changes / 50);
    EXPECT_GT(repaired, changes / 4);
    EXPECT_GT(left_alone, changes / 10);
    EXPECT_GT(switches, 100);
    EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "blocks left over";
    EXPECT_EQ(hosted::memory_misuses(), 0u);
    EXPECT_FALSE(hosted::clipboard_is_open());
    auto walk = chain();
    EXPECT_EQ(walk.size(), members.size()) << describe(walk);
    for (HWND member : members) {
        EXPECT_EQ(std::count(walk.begin(), walk.end(), member), 1) << describe(walk);
    }
    RecordProperty("repaired", repaired);
    RecordProperty("left_alone", left_alone);
    RecordProperty("kept", kept);
    RecordProperty("switches", switches);
    RecordProperty("joins", joins);
    RecordProperty("leaves", leaves);
}

} // namespace
