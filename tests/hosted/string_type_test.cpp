// The hosted character-type query marks C1_SPACE for exactly the units that
// Windows and Wine report, from 0x0100 up.
#include <gtest/gtest.h>

#include <set>

#include "faults.h"
#include "platform.h"

namespace {

bool expected_space(unsigned u) {
    static const std::set<unsigned> above_ff = {0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                                0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    return above_ff.count(u) != 0;
}

TEST(GetStringTypeW, SpaceClassFrom0x0100Up) {
    hosted::reset_faults();
    for (unsigned u = 0x0100; u <= 0xFFFF; ++u) {
        WCHAR unit = static_cast<WCHAR>(u);
        WORD type = 0;
        ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) << "unit " << std::hex << u;
        ASSERT_EQ(expected_space(u), (type & C1_SPACE) != 0) << "unit " << std::hex << u;
    }
}

TEST(GetStringTypeW, ClassifiesEveryUnitOfARun) {
    const WCHAR run[] = {0x3000, u'a', 0x2028, 0x180E, 0};
    WORD types[5] = {};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, run, -1, types)) << "a run ending in NUL";
    const bool spaces[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(spaces[i], (types[i] & C1_SPACE) != 0) << "unit " << i;
}

TEST(GetStringTypeW, PlannedFailure) {
    hosted::reset_faults();
    hosted::fail_call(hosted::Call::GetStringTypeW);
    const WCHAR unit = 0x3000;
    WORD type = 0;
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, &unit, 1, &type));
    EXPECT_TRUE(GetStringTypeW(CT_CTYPE1, &unit, 1, &type));
    EXPECT_NE(0, type & C1_SPACE);
    hosted::reset_faults();
}

} // namespace
