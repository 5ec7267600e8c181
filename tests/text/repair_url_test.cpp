// URL recognition and rewrite: the cases of repair_cases.txt, the allocation
// failures and what a returned block holds behind its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_reader.h"
#include "hosted_fixture.h"
#include "joined_model.h"
#include "notation.h"
#include "repair_cases.h"
#include "url_text.h"

namespace {

class RepairUrlText : public HostedMemory {};

TEST_F(RepairUrlText, CaseTable) {
    std::vector<RepairCase> cases = repair_cases();
    ASSERT_FALSE(cases.empty());
    for (const RepairCase &row : cases) {
        SCOPED_TRACE(row.where + ": " + row.given);
        hosted::reset_faults();
        std::u16string given = units(row.given);
        size_t blocks_before = hosted::live_blocks();
        HGLOBAL block = repair_url_text(given.c_str());
        int allocs = hosted::calls_made(hosted::Call::GlobalAlloc);
        EXPECT_EQ(row.outcome == Outcome::not_a_url ? 0 : 1, allocs) << "GlobalAlloc calls";
        if (row.outcome != Outcome::repaired) {
            EXPECT_EQ(nullptr, block) << "got " << shown(block_units(block));
            EXPECT_EQ(blocks_before, hosted::live_blocks()) << "a block was left behind";
            if (block != nullptr)
                GlobalFree(block);
            continue;
        }
        if (block == nullptr) {
            ADD_FAILURE() << "got none, expected " << row.result;
            continue; // and go on with the other cases
        }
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

// The model that the differential tests and the soak under Wine take their
// expectations from gives every case's outcome too.
TEST(RepairModel, GivesEveryCasesOutcome) {
    std::vector<RepairCase> cases = repair_cases();
    ASSERT_FALSE(cases.empty());
    for (const RepairCase &row : cases) {
        SCOPED_TRACE(row.where + ": " + row.given);
        model::Repair got = model::repair(units(row.given));
        EXPECT_EQ(row.outcome != Outcome::not_a_url, got.allocates) << "recognised";
        EXPECT_EQ(row.outcome == Outcome::repaired, got.returned) << "returned";
        if (row.outcome == Outcome::repaired) {
            EXPECT_EQ(shown(units(row.result)), shown(got.text));
            EXPECT_EQ(row.block_units, got.block_units) << "block size in units";
        }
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

// Texts whose reading asks the platform about units from 0x0100 up.
const char *const ASKING_TEXTS[] = {
    "http://x/ U+4E2D U+6587 CR LF y",
    "http://example.com/ U+2010 LF U+2010 LF U+2010 LF U+2010 LF U+2010 LF",
    "http://example.com/x U+2003 z",
    "http://example.com/ U+4E2D U+6587 CR LF U+7F51 U+5740",
    "SP SP https://example.com/build U+2010 LF SP SP SP config U+3000 more",
    "U+3000 http://example.com/a CR LF U+3000 b",
    "http SP : SP / SP / SP example U+3000 . SP com",
};

size_t units_from_0x0100(const std::u16string &text) {
    return std::count_if(text.begin(), text.end(),
                         [](char16_t unit) { return unit >= 0x0100 && unit != 0xFFFF; });
}

// The reading asks about each unit once at most, however often its rules
// look at it (in the lookahead, at a line's start, then in the walk).
TEST_F(RepairUrlText, AsksEachUnitsClassOnceAtMost) {
    for (const char *notation : ASKING_TEXTS) {
        std::u16string text = units(notation);
        hosted::reset_faults();
        HGLOBAL block = repair_url_text(text.c_str());
        if (block != NULL)
            GlobalFree(block);
        int asked = hosted::calls_made(hosted::Call::GetStringTypeW);
        EXPECT_GT(asked, 0) << notation;
        EXPECT_LE(size_t(asked), units_from_0x0100(text)) << notation;
    }
}

// Unknown is not proven: when the platform cannot say whether a unit is
// whitespace, whichever query it is, the text is left alone.
TEST_F(RepairUrlText, FailedClassQueryLeavesTheTextAlone) {
    for (const char *notation : ASKING_TEXTS) {
        std::u16string text = units(notation);
        hosted::reset_faults();
        HGLOBAL repaired = repair_url_text(text.c_str());
        int asked = hosted::calls_made(hosted::Call::GetStringTypeW);
        ASSERT_NE(nullptr, repaired) << notation << ": the fixture must be one that is repaired";
        GlobalFree(repaired);
        for (int nth = 1; nth <= asked; ++nth) {
            hosted::reset_faults();
            hosted::fail_call(hosted::Call::GetStringTypeW, nth);
            EXPECT_EQ(nullptr, repair_url_text(text.c_str())) << notation << ", query " << nth;
            EXPECT_EQ(1, hosted::faults_fired()) << notation << ", query " << nth;
            EXPECT_EQ(0u, hosted::live_blocks()) << notation;
        }
    }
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
