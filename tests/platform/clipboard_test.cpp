// The clipboard's rules, as the platform's conformance tests state them:
// openers, owner, block ownership, formats and announcements.
#include "clipboard_helpers.h"

using namespace platform_test;

namespace {

class Clipboard : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        first = own_window(default_proc, TEXT("first"));
        second = other_window(default_proc, TEXT("second"));
    }
    HWND first = NULL;  // the program's side
    HWND second = NULL; // another program's
};

TEST_F(Clipboard, SecondOpenerIsRefusedWhileTheSameWindowMayOpenAgain) {
    ASSERT_TRUE(OpenClipboard(first));
    as_other([&] {
        EXPECT_FALSE(OpenClipboard(second)) << "another window holds the clipboard open";
        EXPECT_FALSE(OpenClipboard(NULL)) << "no window is another opener too";
    });
    EXPECT_TRUE(OpenClipboard(first)) << "the opener itself may open again";
    EXPECT_EQ(clipboard_opener(), first);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_opener(), (HWND)NULL);
    as_other([&] {
        EXPECT_TRUE(OpenClipboard(second)) << "free once closed";
        EXPECT_TRUE(CloseClipboard());
    });
}

TEST_F(Clipboard, ClosingOrEmptyingAnUnopenedClipboardFails) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "closed twice";
}

TEST_F(Clipboard, OpeningWithADestroyedWindowFails) {
    destroy(second);
    EXPECT_FALSE(OpenClipboard(second));
    EXPECT_EQ(clipboard_opener(), (HWND)NULL);
    EXPECT_TRUE(clipboard_free());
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
    HGLOBAL block = text_block(TEXT("no owner"));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block)
        << "setting data needs the open clipboard, not an owner window";
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, EmptyingTellsThePreviousOwnerAndDropsEveryFormat) {
    int destroy_notices = 0;
    HWND owner = other_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DESTROYCLIPBOARD)
            ++destroy_notices;
        return DefWindowProcW(w, m, wp, lp);
    });
    ASSERT_TRUE(other_copies(owner, {{CF_UNICODETEXT, text_block(TEXT("one"))},
                                     {0xC123, bytes_block("rich")},
                                     {CF_TEXT, bytes_block(std::string("one", 4))}}));
    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(destroy_notices, 1) << "the owner learns that its content is gone";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(clipboard_formats().empty());
}

TEST_F(Clipboard, SetClipboardDataNeedsTheOpenClipboardAndARefusedBlockStaysTheCallers) {
    HGLOBAL block = text_block(TEXT("refused"));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), (HGLOBAL)NULL) << "not open";
    EXPECT_EQ(lock_count(block), 0) << "still a live block of the caller";

    ASSERT_TRUE(OpenClipboard(first));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(0, block), (HGLOBAL)NULL) << "format 0 is no format";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(clipboard_formats().empty());
    EXPECT_EQ(GlobalFree(block), (HGLOBAL)NULL) << "the caller can still free it";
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
    HGLOBAL old_text = text_block(TEXT("old"));
    HGLOBAL new_text = text_block(TEXT("new"));
    SetClipboardData(CF_UNICODETEXT, old_text);
    SetClipboardData(0xC010, text_block(TEXT("private")));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, new_text), new_text);
    EXPECT_EQ(lock_count(old_text), -1) << "the replaced block is freed";
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), new_text);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_formats(),
              (std::vector<UINT>{CF_UNICODETEXT, 0xC010, CF_LOCALE, CF_TEXT, CF_OEMTEXT}));
    EXPECT_EQ(clipboard_text(), Text(TEXT("new")));
}

TEST_F(Clipboard, GetClipboardDataNeedsTheOpenClipboard) {
    ASSERT_TRUE(other_copies_text(second, TEXT("text")));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "not open";
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL);
    EXPECT_EQ(GetClipboardData(0xC999), (HGLOBAL)NULL) << "a format not offered";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_text(), Text(TEXT("text")));
}

TEST_F(Clipboard, GetPriorityClipboardFormatTellsEmptyFromOthers) {
    struct Row {
        const char *what;
        std::vector<UINT> offered;
        std::vector<UINT> asked;
        int expected;
    } rows[] = {
        {"empty", {}, {CF_UNICODETEXT}, 0},
        {"only others", {0xC100, 0xC101}, {CF_UNICODETEXT}, -1},
        {"offered among others", {0xC100, CF_UNICODETEXT}, {CF_UNICODETEXT}, CF_UNICODETEXT},
        {"first of the list wins", {0xC101, 0xC100}, {0xC100, 0xC101}, 0xC100},
        {"later entry of the list", {0xC100}, {0xC101, 0xC100}, 0xC100},
        {"text set as CF_TEXT offers CF_UNICODETEXT", {CF_TEXT}, {CF_UNICODETEXT}, CF_UNICODETEXT},
        {"empty list, full clipboard", {CF_TEXT}, {}, -1},
    };
    for (const Row &row : rows) {
        std::vector<std::pair<UINT, HGLOBAL>> formats;
        for (UINT format : row.offered)
            formats.emplace_back(format, bytes_block(std::string("ab\0\0", 4)));
        ASSERT_TRUE(other_copies(second, formats)) << row.what;
        std::vector<UINT> asked = row.asked;
        EXPECT_EQ(GetPriorityClipboardFormat(asked.data(), static_cast<int>(asked.size())),
                  row.expected)
            << row.what;
    }
}

TEST_F(Clipboard, AChangeIsAnnouncedAtCloseOnlyWhenSomethingChanged) {
    std::vector<WPARAM> draws;
    bool open_when_told = false;
    HWND viewer = own_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DRAWCLIPBOARD) {
            draws.push_back(wp);
            if (OpenClipboard(w))
                CloseClipboard();
            else
                open_when_told = true;
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    SetClipboardViewer(viewer);
    settle();
    draws.clear(); // the one WM_DRAWCLIPBOARD of joining

    as_other([&] {
        ASSERT_TRUE(OpenClipboard(second));
        ASSERT_TRUE(CloseClipboard());
    });
    settle();
    EXPECT_TRUE(draws.empty()) << "opened and closed: no change";

    as_other([&] {
        ASSERT_TRUE(OpenClipboard(second));
        ASSERT_TRUE(EmptyClipboard());
    });
    settle();
    EXPECT_TRUE(draws.empty()) << "nothing is announced while it is open";
    as_other([&] {
        SetClipboardData(CF_UNICODETEXT, text_block(TEXT("x")));
        ASSERT_TRUE(CloseClipboard());
    });
    settle();
    ASSERT_EQ(draws.size(), 1u) << "one announcement for the whole change";
    EXPECT_EQ(draws[0], reinterpret_cast<WPARAM>(second)) << "wParam names the owner";
    EXPECT_FALSE(open_when_told) << "the viewer is told after the clipboard was closed";
    ChangeClipboardChain(viewer, NULL);
}

TEST_F(Clipboard, DelayedRenderingAsksTheOwnerAndGivesNullWhenItDoesNotRender) {
    bool render = false;
    std::vector<WPARAM> asked;
    HWND owner = other_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_RENDERFORMAT) {
            asked.push_back(wp);
            if (render)
                SetClipboardData(static_cast<UINT>(wp), text_block(TEXT("rendered")));
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    ASSERT_TRUE(other_copies(owner, {{CF_UNICODETEXT, NULL}}));
    UINT wanted[1] = {CF_UNICODETEXT};
    EXPECT_EQ(GetPriorityClipboardFormat(wanted, 1), CF_UNICODETEXT) << "a promise is an offer";

    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL) << "the owner did not render";
    EXPECT_EQ(asked, (std::vector<WPARAM>{CF_UNICODETEXT}));
    render = true;
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), (HGLOBAL)NULL);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_text(), Text(TEXT("rendered")));
}

TEST_F(Clipboard, ACopyFailsWhileAnotherWindowHoldsTheClipboardOpen) {
    ASSERT_TRUE(other_copies_text(second, TEXT("before")));
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_FALSE(other_copies_text(second, TEXT("after")));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_text(), Text(TEXT("before")));
}

// Whatever a text block holds, a reader finds its last unit NUL: the
// platform makes it so when the block is set.
TEST_F(Clipboard, SettingTextMakesTheLastUnitNul) {
    struct Row {
        const char *what;
        UINT format;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"wide, no NUL", CF_UNICODETEXT, std::string("a\0b\0c\0", 6), std::string("a\0b\0\0\0", 6)},
        {"wide, odd size", CF_UNICODETEXT, std::string("a\0b\0c", 5), std::string("a\0b\0\0", 5)},
        {"narrow, no NUL", CF_TEXT, "abc", std::string("ab\0", 3)},
    };
    for (const Row &row : rows) {
        HGLOBAL block = bytes_block(row.bytes);
        ASSERT_TRUE(other_copies(second, {{row.format, block}})) << row.what;
        std::string bytes;
        ASSERT_TRUE(read_format(row.format, &bytes)) << row.what;
        EXPECT_EQ(bytes, row.expected) << row.what;
    }
}

TEST_F(Clipboard, DestroyingTheOpenerClosesTheClipboardAndTheOwnerLeavesNoOwner) {
    as_other([&] {
        ASSERT_TRUE(OpenClipboard(second));
        ASSERT_TRUE(EmptyClipboard());
    });
    destroy(second);
    EXPECT_EQ(clipboard_opener(), (HWND)NULL);
    EXPECT_EQ(GetClipboardOwner(), (HWND)NULL);
    EXPECT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, TextFormatsAreSynthesizedInTheOrderWindowsOffers) {
    struct Row {
        UINT format;
        std::string bytes;
        std::vector<UINT> offered;
    } rows[] = {
        {CF_UNICODETEXT,
         std::string("a\0b\0\xe9\0\0\0", 8),
         {CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}},
        {CF_TEXT, std::string("ab\xe9\0", 4), {CF_TEXT, CF_LOCALE, CF_OEMTEXT, CF_UNICODETEXT}},
        {CF_OEMTEXT, std::string("ab\x82\0", 4), {CF_OEMTEXT, CF_LOCALE, CF_TEXT, CF_UNICODETEXT}},
        {0xC300, "no text", {0xC300}},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(other_copies(second, {{row.format, bytes_block(row.bytes)}})) << row.format;
        EXPECT_EQ(clipboard_formats(), row.offered) << "set " << row.format;
        if (row.offered.size() == 1)
            continue;
        EXPECT_EQ(clipboard_text(), Text(TEXT("ab\u00e9"))) << "set " << row.format;
        std::string narrow;
        ASSERT_TRUE(read_format(CF_TEXT, &narrow)) << "set " << row.format;
        EXPECT_EQ(narrow.substr(0, 4), std::string("ab\xe9\0", 4)) << "set " << row.format;
    }
}

} // namespace

namespace {

TEST_F(Clipboard, SynthesizedTextUsesTheCodePagesOfTheLocale) {
    // CF_LOCALE 1033: Windows-1252 for CF_TEXT, code page 437 for CF_OEMTEXT.
    struct Row {
        const char *what;
        UINT set;
        std::string bytes;
        UINT read;
        std::string expected; // up to and with the terminator
    } rows[] = {
        {"ANSI euro and e-acute", CF_TEXT, std::string("\x80\xe9\0", 3), CF_UNICODETEXT,
         std::string("\xac\x20\xe9\0\0\0", 6)},
        {"OEM e-acute and sharp s", CF_OEMTEXT, std::string("\x82\xe1\0", 3), CF_UNICODETEXT,
         std::string("\xe9\0\xdf\0\0\0", 6)},
        {"to ANSI", CF_UNICODETEXT, std::string("\xac\x20\xe9\0\0\0", 6), CF_TEXT,
         std::string("\x80\xe9\0", 3)},
        {"to OEM", CF_UNICODETEXT, std::string("\xac\x20\xe9\0\0\0", 6), CF_OEMTEXT,
         std::string("?\x82\0", 3)},
        {"ANSI to OEM", CF_TEXT, std::string("\xe9\xdf\0", 3), CF_OEMTEXT,
         std::string("\x82\xe1\0", 3)},
        {"no such character in ANSI", CF_UNICODETEXT, std::string("\x2d\x4e\0\0", 4), CF_TEXT,
         std::string("?\0", 2)},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(other_copies(second, {{row.set, bytes_block(row.bytes)}})) << row.what;
        std::string got;
        ASSERT_TRUE(read_format(row.read, &got)) << row.what;
        EXPECT_EQ(got.substr(0, row.expected.size()), row.expected) << row.what;
    }
    ASSERT_TRUE(other_copies(second, {{CF_UNICODETEXT, text_block(TEXT("\u0101"))}}));
    std::string narrow;
    ASSERT_TRUE(read_format(CF_TEXT, &narrow));
    EXPECT_STAND_IN_LACKS("Windows and Wine give a unit Windows-1252 lacks as a similar character "
                          "(best fit); the stand-in gives '?'",
                          narrow.substr(0, 2), std::string("?\0", 2), std::string("a\0", 2));
}

} // namespace

namespace {

// The program asks only whether the number moved (a change that the chain
// did not bring, a notice of the same change coming round again); how far a
// change moves it is Wine's count: one for emptying and one for each format
// set, and at closing one for the locale and one for the text formats that
// are made from the text set, each when any was added. Windows documents
// only that the number changes.
TEST_F(Clipboard, TheSequenceNumberMovesWithEachChangeOfTheContent) {
    const std::string narrow("x", 2);
    const std::string english_us("\x09\x04\0\0", 4);
    struct Row {
        const char *change;
        std::vector<std::pair<UINT, std::string>> set; // after emptying; none: not emptied
        bool emptied;
        DWORD steps;
    } rows[] = {
        {"opened and closed", {}, false, 0},
        {"emptied", {}, true, 1},
        {"a private format", {{0xC301, "p"}}, true, 2},
        {"text", {{CF_UNICODETEXT, ""}}, true, 4},
        {"text and a private format", {{CF_UNICODETEXT, ""}, {0xC301, "p"}}, true, 5},
        {"narrow text", {{CF_TEXT, narrow}}, true, 4},
        {"narrow text with its locale", {{CF_TEXT, narrow}, {CF_LOCALE, english_us}}, true, 4},
        {"text in both widths", {{CF_UNICODETEXT, ""}, {CF_TEXT, narrow}}, true, 5},
    };
    for (const Row &row : rows) {
        DWORD before = GetClipboardSequenceNumber();
        as_other([&] {
            ASSERT_TRUE(OpenClipboard(second));
            if (row.emptied) {
                ASSERT_TRUE(EmptyClipboard());
            }
            for (const auto &format : row.set) {
                HGLOBAL block = format.first == CF_UNICODETEXT ? text_block(TEXT("x"))
                                                               : bytes_block(format.second);
                ASSERT_NE(SetClipboardData(format.first, block), (HANDLE)NULL) << row.change;
            }
            ASSERT_TRUE(CloseClipboard());
        });
        settle();
        EXPECT_EQ(GetClipboardSequenceNumber() - before, row.steps) << row.change;
    }
}

} // namespace
