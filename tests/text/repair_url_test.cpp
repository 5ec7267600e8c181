// URL recognition and rewrite: the case table, the allocation failures and
// what a returned block holds behind its text.
#include <gtest/gtest.h>

#include <string>

#include "block_reader.h"
#include "hosted_fixture.h"
#include "notation.h"
#include "url_text.h"

namespace {

struct RepairCase {
    const char *given;
    const char *result; // nullptr: none
    size_t block_units;
    bool allocates; // a block is made (and freed again when the result is none)
};

const RepairCase repair_cases[] = {
    {"http://x/y", nullptr, 0, true},
    {"https://x/y", nullptr, 0, true},
    {"http://", nullptr, 0, true},
    {"SP SP http://x/y", "http://x/y", 12, true},
    {"CR LF TAB http://x/y", "http://x/y", 12, true},
    {"http://x/ CR LF y", "http://x/y", 14, true},
    {"http://x/ LF y", "http://x/y", 13, true},
    {"http://x/ CR y", "http://x/y", 13, true},
    {"http://x CR LF /y CR LF CR LF z", "http://x/yz", 19, true},
    {"http://x/y CR LF", "http://x/y", 14, true},
    {"http://x/ BSL CR LF y", "http://x/y", 15, true},
    {"http://x/ BSL BSL CR LF y", "http://x/y", 16, true},
    {"http://x/ BSL CR BSL LF y", "http://x/y", 16, true},
    {"http://x/ BSL y", nullptr, 0, true},
    {"http://x/y BSL", nullptr, 0, true},
    {"SP http://x/y BSL", "http://x/y", 13, true},
    {"http://x/ CR LF y BSL BSL", "http://x/y", 16, true},
    {"http://x/y BSL SP z", "http://x/y", 15, true},
    {"http://x/y SP z", "http://x/y", 14, true},
    {"http://x/y TAB z", "http://x/y", 14, true},
    {"http://x/y NBSP z", "http://x/y", 14, true},
    {"http://x/y VT z", "http://x/y", 14, true},
    {"http://x/y FF z", "http://x/y", 14, true},
    {"http://x/y SP", "http://x/y", 13, true},
    {"http://x/y NEL z", nullptr, 0, true},
    {"ttp://x/y", "http://x/y", 11, true},
    {"ttps://x/y", "https://x/y", 12, true},
    {"ttp://", "http://", 8, true},
    {"SP ttp://x/y", "http://x/y", 11, true},
    {"ttp://x/ CR LF y", "http://x/y", 13, true},
    {"h CR LF ttp://x/y", "http://x/y", 14, true},
    {"htt CR LF ps://x/y", "https://x/y", 15, true},
    {"http:/ CR LF /x/y", "http://x/y", 14, true},
    {"t CR LF tp://x/y", "http://x/y", 13, true},
    {"h CR LF t CR LF t CR LF p CR LF : CR LF / CR LF /x", "http://x", 22, true},
    {"http: BSL CR LF //x/y", "http://x/y", 15, true},
    {"http: BSL //x/y", nullptr, 0, false},
    {"http: SP //x/y", nullptr, 0, false},
    {"h SP ttp://x/y", nullptr, 0, false},
    {"HTTP://x/y", nullptr, 0, false},
    {"Http://x/y", nullptr, 0, false},
    {"ftp://x/y", nullptr, 0, false},
    {"tp://x/y", nullptr, 0, false},
    {"see SP http://x/y", nullptr, 0, false},
    {"BSL CR LF http://x/y", "http://x/y", 15, true},
    {"http:/", nullptr, 0, false},
    {"ttp:", nullptr, 0, false},
    {"the empty text", nullptr, 0, false},
    {"SP CR LF TAB", nullptr, 0, false},
    {"http://x/ CR LF y NUL z", "http://x/y", 14, true},
    // Units from 0x0100 up that the platform counts as space behave like SP.
    {"U+3000 http://x/y", "http://x/y", 12, true},
    {"U+2028 U+3000 ttp://x/y", "http://x/y", 11, true},
    {"http://x/y U+3000 z", "http://x/y", 14, true},
    {"http://x/y U+2028", "http://x/y", 13, true},
    {"http: U+3000 //x/y", nullptr, 0, false},
    // ... and these do not.
    {"http://x/y U+FFFF z", nullptr, 0, true},
    {"http://x/y U+180E z", nullptr, 0, true},
    {"http://x/y U+200B z", nullptr, 0, true},
    {"http://x/y U+FEFF z", nullptr, 0, true},
    {"U+FEFF http://x/y", nullptr, 0, false},
    {"http://x/ U+D800 CR LF U+DC00", "http://x/ U+D800 U+DC00", 15, true},
    // Several URLs: a list or a passage is left alone. Only "http://" and
    // "https://" after whitespace count; the URL's own prefix does not.
    {"http://a/x CR LF http://b/y", nullptr, 0, true},
    {"http://a/x CR LF CR LF https://b/y CR LF", nullptr, 0, true},
    {"http://a/x TAB http://b/y", nullptr, 0, true},
    {"http://a/x SP see SP http://b/y", nullptr, 0, true},
    {"http://a/x SP words SP and SP http://b/y", nullptr, 0, true},
    {"http://a/x NBSP http://b/y", nullptr, 0, true},
    {"http://a/x U+3000 https://b/y", nullptr, 0, true},
    {"http://a/x BSL CR LF http://b/y", nullptr, 0, true},
    {"ttp://a/x CR LF http://b/y", nullptr, 0, true},
    {"http://a/x CR LF SP SP CR LF http://b/y", nullptr, 0, true},
    {"http://example.com/abcdefghijklmnopq CR LF https://example.com/rstuvwxyz0123456", nullptr, 0,
     true},
    {"http://a/?u=http://b/y", nullptr, 0, true},
    {"http://a/x SP seehttp://b/y", "http://a/x", 26, true},
    {"http://a/ CR LF ttp://b/y", "http://a/ttp://b/y", 22, true},
    {"SP http://a/x CR LF y", "http://a/xy", 15, true},
    // An indented block: the first line's indentation goes with each line
    // break that it exactly follows.
    {"SP SP http://x/ab CR LF SP SP cd", "http://x/abcd", 19, true},
    {"TAB http://x/ab LF TAB cd LF TAB ef", "http://x/abcdef", 21, true},
    {"CR LF SP SP http://x/ab CR LF SP SP cd", "http://x/abcd", 19, true},
    {"SP SP http://x/ab BSL CR LF SP SP cd", "http://x/abcd", 20, true},
    {"SP SP http://x/ab CR LF SP SP", "http://x/ab", 17, true},
    {"SP SP http://x/ab CR LF SP SP CR LF SP SP cd", "http://x/abcd", 23, true},
    {"TAB http://x/ab LF TAB cd SP ef", "http://x/abcd", 20, true},
    {"SP SP http://x/ab CR LF cd", "http://x/abcd", 17, true},
    {"SP SP https://example.com/0123456789abcdef/ CR LF SP SP 0123456789abcdef LF SP SP end",
     "https://example.com/0123456789abcdef/0123456789abcdefend", 65, true},
    {"SP SP http://x/ab CR LF SP SP http://y/", nullptr, 0, true},
    // A line that goes on after other whitespace is not guessed at.
    {"SP SP http://x/ab CR LF SP cd", nullptr, 0, true},
    {"SP SP http://x/ab CR LF SP SP SP cd", nullptr, 0, true},
    {"SP SP http://x/ab CR LF TAB cd", nullptr, 0, true},
    {"SP CR LF http://x/ab CR LF SP cd", nullptr, 0, true},
    {"http://x/ab CR LF SP SP cd", nullptr, 0, true},
    {"http://x/ab CR LF SP SP", "http://x/ab", 17, true},
    {"http://a/x CR LF SP SP CR LF more", "http://a/x", 22, true},
    {"http://x/ab CR LF cd SP ef", "http://x/abcd", 20, true},
};

class RepairUrlText : public HostedMemory {};

TEST_F(RepairUrlText, CaseTable) {
    for (const RepairCase &row : repair_cases) {
        SCOPED_TRACE(row.given);
        hosted::reset_faults();
        std::u16string given = units(row.given);
        size_t blocks_before = hosted::live_blocks();
        HGLOBAL block = repair_url_text(given.c_str());
        int allocs = hosted::calls_made(hosted::Call::GlobalAlloc);
        EXPECT_EQ(row.allocates ? 1 : 0, allocs) << "GlobalAlloc calls";
        if (row.result == nullptr) {
            EXPECT_EQ(nullptr, block) << "got " << shown(block_units(block));
            EXPECT_EQ(blocks_before, hosted::live_blocks()) << "a block was left behind";
            if (block != nullptr)
                GlobalFree(block);
            continue;
        }
        ASSERT_NE(nullptr, block) << "expected " << row.result;
        EXPECT_EQ(blocks_before + 1, hosted::live_blocks());
        EXPECT_EQ(0, hosted::lock_count(block)) << "the block is returned unlocked";
        std::u16string all = block_units(block);
        EXPECT_EQ(row.block_units, all.size()) << "block size in units";
        std::u16string text(all.c_str());
        EXPECT_EQ(shown(units(row.result)), shown(text));
        GlobalFree(block);
        EXPECT_EQ(blocks_before, hosted::live_blocks());
    }
}

// Whatever the allocator hands out, nothing but NUL follows the repaired text.
TEST_F(RepairUrlText, BlockTailHoldsOnlyNul) {
    const char *texts[] = {"http://example.com/ab SP cdefghijklmnopqrstuvwxyz",
                           "ttp://x/ CR LF y BSL BSL BSL", "SP http://x/y",
                           "http://x/ CR LF y NUL z z z z"};
    for (unsigned fill : {0xA5u, 0xFFu, 0x41u}) {
        hosted::set_stale_fill(static_cast<unsigned char>(fill));
        for (const char *notation : texts) {
            HGLOBAL block = repair_url_text(units(notation).c_str());
            ASSERT_NE(nullptr, block) << notation;
            std::u16string all = block_units(block);
            size_t end = all.find(u'\0');
            ASSERT_NE(std::u16string::npos, end) << notation << ": no terminator";
            EXPECT_EQ(std::u16string(all.size() - end, u'\0'), all.substr(end))
                << notation << ", fill " << fill << ": stale units after "
                << shown(all.substr(0, end)) << ": " << shown(all.substr(end));
            GlobalFree(block);
        }
    }
}

TEST_F(RepairUrlText, AllocationFailureGivesNone) {
    hosted::fail_call(hosted::Call::GlobalAlloc);
    EXPECT_EQ(nullptr, repair_url_text(u"ttp://x/y"));
    EXPECT_EQ(1, hosted::faults_fired()) << "GlobalAlloc was not asked";
    EXPECT_EQ(0u, hosted::live_blocks());
}

TEST_F(RepairUrlText, LockFailureGivesNoneAndFreesTheBlock) {
    hosted::fail_call(hosted::Call::GlobalLock);
    EXPECT_EQ(nullptr, repair_url_text(u"ttp://x/y"));
    EXPECT_EQ(1, hosted::faults_fired()) << "GlobalLock was not asked";
    EXPECT_EQ(1, hosted::calls_made(hosted::Call::GlobalAlloc));
    EXPECT_EQ(0u, hosted::live_blocks()) << "the unusable block was left behind";
}

TEST_F(RepairUrlText, RepairsAgainAfterAFailure) {
    hosted::fail_call(hosted::Call::GlobalAlloc);
    EXPECT_EQ(nullptr, repair_url_text(u" http://x/y"));
    HGLOBAL block = repair_url_text(u" http://x/y");
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(shown(u"http://x/y"), shown(block_units(block).c_str()));
    GlobalFree(block);
}

TEST_F(RepairUrlText, GivenTextIsOnlyRead) {
    std::u16string given = units("SP ttp://x/ BSL CR LF y SP z");
    std::u16string before = given;
    HGLOBAL block = repair_url_text(given.c_str());
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(shown(before), shown(given));
    GlobalFree(block);
}

TEST_F(RepairUrlText, EachCallMakesItsOwnBlock) {
    HGLOBAL first = repair_url_text(u"ttp://a");
    HGLOBAL second = repair_url_text(u"ttp://b");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, hosted::live_blocks());
    EXPECT_EQ(shown(u"http://a"), shown(block_units(first).c_str()));
    EXPECT_EQ(shown(u"http://b"), shown(block_units(second).c_str()));
    GlobalFree(first);
    GlobalFree(second);
}

// A long URL: the block is sized once from the whole remaining text, and the
// repaired text is the URL with every line break taken out.
TEST_F(RepairUrlText, LongWrappedUrl) {
    std::u16string given = u"  http://example.com/";
    std::u16string expected = u"http://example.com/";
    for (int i = 0; given.size() < 200000; ++i) {
        char16_t unit = static_cast<char16_t>(u'a' + i % 26);
        given += unit;
        expected += unit;
        if (i % 76 == 75)
            given += (i % 152 == 151) ? u"\\\r\n" : u"\r\n";
    }
    HGLOBAL block = repair_url_text(given.c_str());
    ASSERT_NE(nullptr, block);
    std::u16string all = block_units(block);
    EXPECT_EQ(given.size() - 2 /* leading spaces */ + 2, all.size()) << "block units";
    EXPECT_TRUE(all.c_str() == expected)
        << "first difference at "
        << std::mismatch(expected.begin(), expected.end(), all.begin()).first - expected.begin();
    GlobalFree(block);
}

} // namespace
