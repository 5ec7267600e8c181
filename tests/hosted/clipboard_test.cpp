// The hosted clipboard against the platform's rules as the conformance tests
// state them: openers, owner, block ownership, formats and announcements.
#include <string.h>

#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

HGLOBAL text_block(const std::u16string &text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    WCHAR *units = static_cast<WCHAR *>(GlobalLock(block));
    memcpy(units, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(block);
    return block;
}

class Clipboard : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        first = make_window(default_proc, u"first");
        second = make_window(default_proc, u"second");
    }
    HWND first = NULL;
    HWND second = NULL;
};

TEST_F(Clipboard, SecondOpenerIsRefusedWhileTheSameWindowMayOpenAgain) {
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_FALSE(OpenClipboard(second)) << "another window holds the clipboard open";
    EXPECT_FALSE(OpenClipboard(NULL)) << "no window is another opener too";
    EXPECT_TRUE(OpenClipboard(first)) << "the opener itself may open again";
    EXPECT_EQ(hosted::clipboard_opener(), first);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(second)) << "free once closed";
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, ClosingOrEmptyingAnUnopenedClipboardFails) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "closed twice";
}

TEST_F(Clipboard, OpeningWithADestroyedWindowFails) {
    ASSERT_TRUE(hosted::destroy_window(second));
    EXPECT_FALSE(OpenClipboard(second));
    EXPECT_FALSE(hosted::clipboard_is_open());
}

TEST_F(Clipboard, TheOpenerThatEmptiesBecomesTheOwner) {
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_EQ(GetClipboardOwner(), (HWND)NULL) << "opening alone takes no ownership";
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), first);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), first) << "ownership outlives the open";

    ASSERT_TRUE(OpenClipboard(NULL));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), (HWND)NULL) << "emptied with no window: no owner";
    HGLOBAL block = text_block(u"no owner");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block)
        << "setting data needs the open clipboard, not an owner window";
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, EmptyingTellsThePreviousOwnerAndFreesEveryBlock) {
    int destroy_notices = 0;
    HWND owner = make_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == 0x0307) // WM_DESTROYCLIPBOARD
            ++destroy_notices;
        return DefWindowProcW(w, m, wp, lp);
    });
    ASSERT_TRUE(hosted::foreign_copy(owner, {hosted::unicode_text(u"one"),
                                             hosted::raw_format(0xC123, "rich"),
                                             hosted::raw_format(CF_TEXT, "one")}));
    EXPECT_EQ(hosted::live_blocks(), 3u);
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(destroy_notices, 1) << "the owner learns that its content is gone";
    EXPECT_EQ(hosted::live_blocks(), 0u) << "the clipboard frees the blocks it owned";
    EXPECT_TRUE(hosted::clipboard_formats().empty());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(hosted::memory_misuses(), 0u);
}

TEST_F(Clipboard, SetClipboardDataNeedsTheOpenClipboardAndARefusedBlockStaysTheCallers) {
    HGLOBAL block = text_block(u"refused");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), (HGLOBAL)NULL) << "not open";
    EXPECT_EQ(hosted::lock_count(block), 0) << "still a live block of the caller";

    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(0, block), (HGLOBAL)NULL) << "format 0 is no format";
    hosted::fail_call(hosted::Call::SetClipboardData);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), (HGLOBAL)NULL) << "fault switch";
    EXPECT_TRUE(hosted::clipboard_formats().empty());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GlobalFree(block), (HGLOBAL)NULL) << "the caller can still free it";
    EXPECT_EQ(hosted::live_blocks(), 0u);
}

TEST_F(Clipboard, ADiscardedBlockIsRefused) {
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(0xC001, empty), (HGLOBAL)NULL);
    ASSERT_TRUE(CloseClipboard());
    GlobalFree(empty);
}

TEST_F(Clipboard, ReplacingAFormatFreesTheOldBlockAndKeepsTheOthers) {
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL old_text = text_block(u"old");
    HGLOBAL new_text = text_block(u"new");
    SetClipboardData(CF_UNICODETEXT, old_text);
    SetClipboardData(0xC010, text_block(u"private"));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, new_text), new_text);
    EXPECT_EQ(hosted::lock_count(old_text), -1) << "the replaced block is freed";
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), new_text);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(hosted::clipboard_formats(), (std::vector<UINT>{CF_UNICODETEXT, 0xC010}));
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"new"));
}

TEST_F(Clipboard, GetClipboardDataNeedsTheOpenClipboard) {
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"text"));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "not open";
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), hosted::clipboard_block(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardData(0xC999), (HGLOBAL)NULL) << "a format not offered";
    hosted::fail_call(hosted::Call::GetClipboardData);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "fault switch";
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "only the nth call fails";
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, OpenClipboardFaultSwitchRefusesTheNthCall) {
    hosted::fail_call(hosted::Call::OpenClipboard, 2);
    EXPECT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(OpenClipboard(first));
    EXPECT_FALSE(hosted::clipboard_is_open());
    EXPECT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(hosted::faults_fired(), 1);
}

TEST(ClipboardFormats, GetPriorityClipboardFormatTellsEmptyFromOthers) {
    struct Row {
        const char *what;
        std::vector<UINT> offered;
        std::vector<UINT> asked;
        int expected;
    } rows[] = {
        {"empty", {}, {CF_UNICODETEXT}, 0},
        {"only others", {CF_TEXT, 0xC100}, {CF_UNICODETEXT}, -1},
        {"offered among others", {0xC100, CF_UNICODETEXT}, {CF_UNICODETEXT}, CF_UNICODETEXT},
        {"first of the list wins", {CF_TEXT, CF_UNICODETEXT}, {CF_UNICODETEXT, CF_TEXT}, 13},
        {"later entry of the list", {CF_TEXT}, {CF_UNICODETEXT, CF_TEXT}, CF_TEXT},
        {"empty list, full clipboard", {CF_TEXT}, {}, -1},
    };
    for (const Row &row : rows) {
        hosted::reset_desktop();
        std::vector<hosted::ClipFormat> formats;
        for (UINT format : row.offered)
            formats.push_back(hosted::raw_format(format, std::string("ab\0\0", 4)));
        if (!row.offered.empty()) {
            ASSERT_TRUE(hosted::foreign_copy(NULL, formats)) << row.what;
        }
        std::vector<UINT> asked = row.asked;
        EXPECT_EQ(GetPriorityClipboardFormat(asked.data(), static_cast<int>(asked.size())),
                  row.expected)
            << row.what;
    }
    hosted::reset_desktop();
}

TEST_F(Clipboard, AChangeIsAnnouncedAtCloseOnlyWhenSomethingChanged) {
    std::vector<WPARAM> draws;
    HWND viewer = make_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DRAWCLIPBOARD) {
            draws.push_back(wp);
            EXPECT_FALSE(hosted::clipboard_is_open()) << "announced after closing";
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    SetClipboardViewer(viewer);
    draws.clear(); // the one WM_DRAWCLIPBOARD of joining

    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(draws.empty()) << "opened and closed: no change";
    EXPECT_EQ(hosted::clipboard_changes_announced(), 0u);

    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_TRUE(draws.empty()) << "nothing is announced while it is open";
    SetClipboardData(CF_UNICODETEXT, text_block(u"x"));
    ASSERT_TRUE(CloseClipboard());
    ASSERT_EQ(draws.size(), 1u) << "one announcement for the whole change";
    EXPECT_EQ(draws[0], reinterpret_cast<WPARAM>(first)) << "wParam names the owner, as on Wine";
    EXPECT_EQ(hosted::clipboard_changes_announced(), 1u);
}

TEST_F(Clipboard, SequenceCountsEmptyingAndEverySetButNotClosing) {
    DWORD start = hosted::clipboard_sequence();
    ASSERT_TRUE(OpenClipboard(first));
    EmptyClipboard();
    EmptyClipboard();
    EXPECT_EQ(hosted::clipboard_sequence(), start + 2) << "even when already empty";
    SetClipboardData(CF_UNICODETEXT, text_block(u"a"));
    SetClipboardData(0xC200, NULL);
    EXPECT_EQ(hosted::clipboard_sequence(), start + 4);
    CloseClipboard();
    EXPECT_EQ(hosted::clipboard_sequence(), start + 4);
}

TEST_F(Clipboard, DelayedRenderingAsksTheOwnerAndGivesNullWhenItDoesNotRender) {
    bool render = false;
    std::vector<WPARAM> asked;
    HWND owner = make_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == 0x0305) { // WM_RENDERFORMAT
            asked.push_back(wp);
            if (render)
                SetClipboardData(static_cast<UINT>(wp), text_block(u"rendered"));
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    hosted::ClipFormat promised;
    promised.format = CF_UNICODETEXT;
    promised.unrendered = true;
    ASSERT_TRUE(hosted::foreign_copy(owner, {promised}));
    UINT wanted[1] = {CF_UNICODETEXT};
    EXPECT_EQ(GetPriorityClipboardFormat(wanted, 1), CF_UNICODETEXT) << "a promise is an offer";

    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "the owner did not render";
    EXPECT_EQ(asked, (std::vector<WPARAM>{CF_UNICODETEXT}));
    render = true;
    DWORD sequence = hosted::clipboard_sequence();
    HGLOBAL rendered = GetClipboardData(CF_UNICODETEXT);
    EXPECT_NE(rendered, (HGLOBAL)NULL);
    EXPECT_EQ(hosted::clipboard_sequence(), sequence) << "rendering is no change";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"rendered"));
}

TEST_F(Clipboard, ForeignCopiesUseUpNoneOfTheProgramsFaults) {
    hosted::fail_call(hosted::Call::GlobalAlloc);
    hosted::fail_call(hosted::Call::SetClipboardData);
    hosted::fail_call(hosted::Call::OpenClipboard);
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"copied"));
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"copied"));
    EXPECT_EQ(hosted::calls_made(hosted::Call::GlobalAlloc), 0);
    EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard), 0);
    EXPECT_FALSE(OpenClipboard(first)) << "the planned fault is still there for the program";
}

TEST_F(Clipboard, ACopyFailsWhileAnotherWindowHoldsTheClipboardOpen) {
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"before"));
    ASSERT_TRUE(hosted::foreign_open_clipboard(first));
    EXPECT_FALSE(hosted::foreign_copy_text(second, u"after"));
    EXPECT_FALSE(OpenClipboard(second));
    EXPECT_TRUE(hosted::foreign_close_clipboard());
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"before"));
}

TEST_F(Clipboard, UnitsWithoutTerminatorAreKeptAsGiven) {
    ASSERT_TRUE(hosted::foreign_copy(second, {hosted::unicode_units(u"abc")}));
    std::optional<std::vector<unsigned char>> bytes = hosted::clipboard_bytes(CF_UNICODETEXT);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 6u) << "three units, no NUL added";
    EXPECT_EQ(GlobalSize(hosted::clipboard_block(CF_UNICODETEXT)), 6u);
}

TEST_F(Clipboard, DestroyingTheOpenerClosesTheClipboardAndTheOwnerLeavesNoOwner) {
    ASSERT_TRUE(OpenClipboard(second));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(hosted::destroy_window(second));
    EXPECT_FALSE(hosted::clipboard_is_open());
    EXPECT_EQ(GetClipboardOwner(), (HWND)NULL);
    EXPECT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, TextFormatsAreSynthesizedOnlyWhenAskedAndInTheOrderWindowsOffers) {
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"plain"));
    EXPECT_EQ(hosted::clipboard_formats(), (std::vector<UINT>{CF_UNICODETEXT})) << "off by default";

    struct Row {
        hosted::ClipFormat set;
        std::vector<UINT> offered;
    } rows[] = {
        {hosted::unicode_text(u"ab\u00e9"), {CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}},
        {hosted::raw_format(CF_TEXT, std::string("ab\xe9\0", 4)),
         {CF_TEXT, CF_LOCALE, CF_OEMTEXT, CF_UNICODETEXT}},
        {hosted::raw_format(CF_OEMTEXT, std::string("ab\xe9\0", 4)),
         {CF_OEMTEXT, CF_LOCALE, CF_TEXT, CF_UNICODETEXT}},
        {hosted::raw_format(0xC300, "no text"), {0xC300}},
    };
    for (const Row &row : rows) {
        hosted::set_synthesized_text(true);
        ASSERT_TRUE(hosted::foreign_copy(second, {row.set})) << row.set.format;
        EXPECT_EQ(hosted::clipboard_formats(), row.offered) << "set " << row.set.format;
        if (row.offered.size() == 1)
            continue;
        EXPECT_FALSE(hosted::clipboard_format_synthesized(row.set.format));
        EXPECT_TRUE(hosted::clipboard_format_synthesized(CF_LOCALE));
        ASSERT_TRUE(OpenClipboard(first));
        ASSERT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "set " << row.set.format;
        ASSERT_NE(GetClipboardData(CF_TEXT), (HGLOBAL)NULL) << "set " << row.set.format;
        ASSERT_TRUE(CloseClipboard());
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"ab\u00e9"))
            << "Latin-1 both ways, set " << row.set.format;
        std::vector<unsigned char> narrow = *hosted::clipboard_bytes(CF_TEXT);
        std::string narrow_text(narrow.begin(), narrow.end());
        EXPECT_EQ(narrow_text, row.set.format == CF_UNICODETEXT ? std::string("ab?\0", 4)
                                                                : std::string("ab\xe9\0", 4))
            << "set " << row.set.format;
    }
    EXPECT_EQ(hosted::memory_misuses(), 0u);
}

} // namespace
