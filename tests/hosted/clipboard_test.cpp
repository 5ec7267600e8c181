// What only the hosted clipboard can show: the blocks it holds, its fault
// switches, its records and its switches that keep the content as set. The rules
// of the clipboard themselves are in tests/platform, run on both platforms.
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

// Host only: live-block counts.
TEST_F(Clipboard, EmptyingFreesEveryBlock) {
    ASSERT_TRUE(hosted::foreign_copy(second, {hosted::unicode_text(u"one"),
                                              hosted::raw_format(0xC123, "rich"),
                                              hosted::raw_format(CF_TEXT, "one")}));
    EXPECT_EQ(hosted::live_blocks(), 4u) << "the three set and the locale the platform made";
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(hosted::live_blocks(), 0u) << "the clipboard frees the blocks it owned";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(hosted::memory_misuses(), 0u);
}

// Host only: the fault switch and live-block counts.
TEST_F(Clipboard, ABlockRefusedByTheFaultSwitchStaysTheCallers) {
    HGLOBAL block = text_block(u"refused");
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    hosted::fail_call(hosted::Call::SetClipboardData);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), (HGLOBAL)NULL) << "fault switch";
    EXPECT_TRUE(hosted::clipboard_formats().empty());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GlobalFree(block), (HGLOBAL)NULL) << "the caller can still free it";
    EXPECT_EQ(hosted::live_blocks(), 0u);
}

// Host only: the fault switch.
TEST_F(Clipboard, AnEmptyingRefusedByTheFaultSwitchLeavesTheContent) {
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"kept"));
    DWORD sequence = hosted::clipboard_sequence();
    ASSERT_TRUE(OpenClipboard(first));
    hosted::fail_call(hosted::Call::EmptyClipboard);
    EXPECT_FALSE(EmptyClipboard()) << "fault switch";
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"kept"));
    EXPECT_EQ(hosted::clipboard_owner(), second);
    EXPECT_EQ(hosted::clipboard_sequence(), sequence);
    EXPECT_TRUE(EmptyClipboard()) << "only the nth call fails";
    EXPECT_EQ(hosted::clipboard_owner(), first);
    ASSERT_TRUE(CloseClipboard());
}

// Host only: the fault switch, and the clipboard's own block.
TEST_F(Clipboard, GetClipboardDataGivesTheClipboardsBlockAndHonoursItsFault) {
    ASSERT_TRUE(hosted::foreign_copy_text(second, u"text"));
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), hosted::clipboard_block(CF_UNICODETEXT));
    hosted::fail_call(hosted::Call::GetClipboardData);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "fault switch";
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "only the nth call fails";
    ASSERT_TRUE(CloseClipboard());
}

// Host only: the fault switch.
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

// Host only: the desktop's records of announcements and of the sequence
// number (GetClipboardSequenceNumber is no call of the program).
TEST_F(Clipboard, SequenceCountsEmptyingAndEverySetButNotClosingOrRendering) {
    // Formats synthesized at the close count one more; this counts the sets alone.
    hosted::set_synthesized_text(false);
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
    EXPECT_EQ(hosted::clipboard_changes_announced(), 1u);

    HWND owner = make_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_RENDERFORMAT) {
            SetClipboardData(static_cast<UINT>(wp), text_block(u"rendered"));
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    hosted::ClipFormat promised;
    promised.format = CF_UNICODETEXT;
    promised.unrendered = true;
    ASSERT_TRUE(hosted::foreign_copy(owner, {promised}));
    ASSERT_TRUE(OpenClipboard(first));
    DWORD sequence = hosted::clipboard_sequence();
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL);
    EXPECT_EQ(hosted::clipboard_sequence(), sequence) << "rendering is no change";
    ASSERT_TRUE(CloseClipboard());
}

// Host only: fault switches.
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

// Host only: the record of synthesized formats, and the switches that keep
// the clipboard as it was set.
TEST_F(Clipboard, TheSwitchesKeepTheFormatsAndBlocksAsTheyWereSet) {
    ASSERT_TRUE(
        hosted::foreign_copy(second, {hosted::raw_format(CF_TEXT, std::string("ab\0", 3))}));
    EXPECT_FALSE(hosted::clipboard_format_synthesized(CF_TEXT));
    EXPECT_TRUE(hosted::clipboard_format_synthesized(CF_LOCALE));
    EXPECT_TRUE(hosted::clipboard_format_synthesized(CF_UNICODETEXT));

    hosted::set_synthesized_text(false);
    hosted::keep_unterminated_text(true);
    ASSERT_TRUE(hosted::foreign_copy(second, {hosted::unicode_units(u"plain")}));
    EXPECT_EQ(hosted::clipboard_formats(), (std::vector<UINT>{CF_UNICODETEXT}));
    EXPECT_EQ(hosted::clipboard_bytes(CF_UNICODETEXT)->size(), 10u);
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"plain")) << "the last unit kept";
    hosted::reset_desktop();
    ASSERT_TRUE(hosted::foreign_copy(NULL, {hosted::unicode_units(u"plain")}));
    EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"plai")) << "both switches off again";
    EXPECT_EQ(hosted::memory_misuses(), 0u);
}

} // namespace
