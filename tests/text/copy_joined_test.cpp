// The joining copy and its destination routines, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults.h"
#include "notation.h"
#include "url_text.h"

namespace {

struct CopyCase {
    const char *source;
    SIZE_T dstmax;
    const char *expected;
    int result;
};

const CopyCase copy_cases[] = {
    {"abc", 1, "the empty text", 0},
    {"abc", 2, "a", 0},
    {"abc", 3, "ab", 0},
    {"abc", 4, "abc", 0},
    {"the empty text", 5, "the empty text", 0},
    {"a CR LF b", 3, "ab", 1},
    {"ab CR", 3, "ab", 0},
    {"ab CR", 4, "ab", 1},
    {"a BSL BSL b", 3, "a BSL", 0},
    {"a BSL BSL b", 4, "a BSL BSL", 0},
    {"a BSL BSL b", 5, "a BSL BSL b", 0},
    {"a BSL", 10, "a", 0},
    {"a BSL SP b", 10, "a", 1},
    {"a CR BSL LF b", 10, "ab", 1},
    {"a BSL b BSL BSL CR LF c", 20, "a BSL bc", 1},
    {"BSL BSL", 10, "the empty text", 0},
    {"BSL CR", 10, "the empty text", 1},
    {"SP a", 10, "the empty text", 1},
    {"CR LF a", 10, "a", 1},
    {"a SP", 10, "a", 1},
    {"a TAB b", 10, "a", 1},
    {"a NBSP b", 10, "a", 1},
    {"a NEL b", 10, "a NEL b", 0},
    // Units from 0x0100 up: the platform's space class cuts like SP.
    {"a U+3000 b", 10, "a", 1},
    {"a U+2028 b", 10, "a", 1},
    {"a BSL U+3000 b", 10, "a", 1},
    {"a U+FFFF b", 10, "a U+FFFF b", 0},
    {"a U+180E b", 10, "a U+180E b", 0},
    {"a U+200B b", 10, "a U+200B b", 0},
    {"a U+FEFF b", 10, "a U+FEFF b", 0},
    {"U+D800 U+DC00 CR LF U+DBFF", 10, "U+D800 U+DC00 U+DBFF", 1},
};

const char16_t GUARD = 0xBEEF; // marks units the copy must not touch

// Each row through `copy`: what it stores, what it returns, and that it
// writes nothing beyond the room.
template <size_t N>
void check_copies(const CopyCase (&cases)[N], int (*copy)(WCHAR *, SIZE_T, const WCHAR *)) {
    for (const CopyCase &row : cases) {
        std::u16string source = units(row.source);
        std::vector<char16_t> buffer(row.dstmax + 8, GUARD);
        int result = copy(buffer.data(), row.dstmax, source.c_str());
        std::u16string stored(buffer.data());
        std::u16string expected = units(row.expected);
        EXPECT_EQ(shown(expected), shown(stored))
            << "source " << row.source << ", dstmax " << row.dstmax;
        EXPECT_EQ(row.result, result) << "source " << row.source << ", dstmax " << row.dstmax;
        for (size_t i = row.dstmax; i < buffer.size(); ++i)
            ASSERT_EQ(GUARD, buffer[i]) << "unit " << i << " beyond the room was written; source "
                                        << row.source << ", dstmax " << row.dstmax;
    }
}

TEST(CopyJoined, CaseTable) {
    check_copies(copy_cases, copy_joined);
}

// The lookahead of a prefix that a formatter broke and indented: the
// whitespace right after a line break goes as well, other whitespace still
// ends the copy, and the room holds as in copy_joined.
TEST(CopyJoinedIndented, CaseTable) {
    const CopyCase cases[] = {
        {"http:/ LF SP SP SP /x", 11, "http://x", 1},
        {"a CR LF SP TAB CR LF SP b", 10, "ab", 1},
        {"a SP b", 10, "a", 1},
        {"a LF SP b SP c", 10, "ab", 1},
        {"a BSL LF SP b", 10, "ab", 1},
        {"a LF BSL SP b", 10, "a", 1},
        {"a LF SP U+3000 b", 10, "ab", 1},
        {"ab LF SP c", 3, "ab", 0},
    };
    check_copies(cases, copy_joined_indented);
}

TEST(CopyJoined, LeavesTheCallersSourceAlone) {
    std::u16string source = units("a BSL CR LF b SP c");
    std::u16string before = source;
    WCHAR buffer[16];
    copy_joined(buffer, 16, source.c_str());
    EXPECT_EQ(shown(before), shown(source));
}

// With room R the copy holds the first R - 1 units of what unlimited room
// holds, for every R.
TEST(CopyJoined, SmallRoomHoldsThePrefixOfTheFullCopy) {
    const char *sources[] = {"a BSL b BSL BSL CR LF c",
                             "h CR LF t CR LF t CR LF p CR LF : CR LF / /x",
                             "BSL BSL BSL x CR BSL LF yz", "abc BSL BSL"};
    for (const char *notation : sources) {
        std::u16string source = units(notation);
        std::vector<WCHAR> full(source.size() + 1);
        copy_joined(full.data(), full.size(), source.c_str());
        std::u16string whole(full.data());
        for (SIZE_T room = 1; room <= source.size() + 1; ++room) {
            std::vector<WCHAR> part(room);
            copy_joined(part.data(), room, source.c_str());
            EXPECT_EQ(shown(whole.substr(0, room - 1)), shown(std::u16string(part.data())))
                << "source " << notation << ", room " << room;
        }
    }
}

struct SkipCase {
    const char *text;
    size_t moved_by;
    int result;
};

TEST(SkipSpace, CaseTable) {
    const SkipCase cases[] = {
        {"SP CR LF TAB x", 4, 1},  {"x", 0, 0},        {"the empty text", 0, 0},
        {"SP CR LF TAB", 4, 1},    {"U+3000 x", 1, 1}, {"U+2028 U+205F x", 2, 1},
        {"U+FFFF x", 0, 0},        {"U+FEFF x", 0, 0}, {"NEL x", 0, 0},
        {"VT FF NBSP x SP", 3, 1},
    };
    for (const SkipCase &row : cases) {
        std::u16string text = units(row.text);
        const WCHAR *cursor = text.c_str();
        int result = skip_space(&cursor);
        EXPECT_EQ(row.moved_by, static_cast<size_t>(cursor - text.c_str())) << row.text;
        EXPECT_EQ(row.result, result) << row.text;
    }
}

TEST(IsSpace, FixedSetBelow0x0100) {
    for (unsigned u = 0; u < 0x0100; ++u) {
        bool space =
            u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x20 || u == 0xA0;
        EXPECT_EQ(space ? 1 : 0, is_space(static_cast<WCHAR>(u))) << "unit " << std::hex << u;
    }
}

TEST(IsSpace, PlatformClassFrom0x0100Up) {
    const struct {
        WCHAR unit;
        int space;
    } cases[] = {{0x3000, 1}, {0x2028, 1}, {0x2029, 1}, {0x1680, 1}, {0x2000, 1},
                 {0x200A, 1}, {0x202F, 1}, {0x205F, 1}, {0xFFFF, 0}, {0x180E, 0},
                 {0x200B, 0}, {0xFEFF, 0}, {0x0100, 0}, {0xD800, 0}, {0x4E2D, 0}};
    for (const auto &row : cases)
        EXPECT_EQ(row.space, is_space(row.unit)) << "unit " << std::hex << row.unit;
}

TEST(IsSpace, FailedQueryCountsAsNoSpace) {
    hosted::reset_faults();
    hosted::fail_call(hosted::Call::GetStringTypeW);
    EXPECT_EQ(0, is_space(0x3000)) << "a failed query must not count as space";
    EXPECT_EQ(1, hosted::faults_fired()) << "the query was not made";
    EXPECT_EQ(1, is_space(0x3000)) << "the next query succeeds again";
    hosted::reset_faults();
}

TEST(IsSpace, UnitsBelow0x0100And0xFFFFAskNoQuery) {
    hosted::reset_faults();
    int before = hosted::calls_made(hosted::Call::GetStringTypeW);
    for (unsigned u = 0; u < 0x0100; ++u)
        is_space(static_cast<WCHAR>(u));
    is_space(0xFFFF);
    EXPECT_EQ(before, hosted::calls_made(hosted::Call::GetStringTypeW));
    is_space(0x3000);
    EXPECT_EQ(before + 1, hosted::calls_made(hosted::Call::GetStringTypeW));
}

TEST(DstPut, RoomOneStoresNothingButTheTerminator) {
    WCHAR buffer[2] = {u'q', u'q'};
    WCHAR *cursor = buffer;
    SIZE_T room = 1;
    EXPECT_EQ(1, dst_put(&cursor, &room, u'x'));
    EXPECT_EQ(buffer, cursor);
    EXPECT_EQ(1u, room);
    EXPECT_EQ(0, buffer[0]) << "NUL is written at the cursor";
    EXPECT_EQ(u'q', buffer[1]) << "nothing beyond the room is written";
}

TEST(DstPut, RoomTwoStoresTheUnit) {
    WCHAR buffer[3] = {u'q', u'q', u'q'};
    WCHAR *cursor = buffer;
    SIZE_T room = 2;
    EXPECT_EQ(0, dst_put(&cursor, &room, u'x'));
    EXPECT_EQ(buffer + 1, cursor);
    EXPECT_EQ(1u, room);
    EXPECT_EQ(u'x', buffer[0]);
    EXPECT_EQ(0, buffer[1]) << "the next slot holds NUL";
    EXPECT_EQ(u'q', buffer[2]);
}

TEST(DstTerminate, FullOnlyAtRoomOne) {
    for (SIZE_T start : {SIZE_T(1), SIZE_T(2), SIZE_T(3), SIZE_T(1000)}) {
        WCHAR buffer[2] = {u'q', u'q'};
        WCHAR *cursor = buffer;
        SIZE_T room = start;
        EXPECT_EQ(start == 1 ? 1 : 0, dst_terminate(&cursor, &room)) << "room " << start;
        EXPECT_EQ(buffer, cursor) << "room " << start;
        EXPECT_EQ(start, room) << "room " << start;
        EXPECT_EQ(0, buffer[0]) << "room " << start;
        EXPECT_EQ(u'q', buffer[1]) << "room " << start;
    }
}

} // namespace
