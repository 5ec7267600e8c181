// The character-type query marks C1_SPACE for exactly these units from
// 0x0100 up, and classifies every unit of a run.
#include <set>

#include "platform_fixture.h"

using namespace platform_test;

namespace {

bool expected_space(unsigned u) {
    static const std::set<unsigned> above_ff = {0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                                0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    return above_ff.count(u) != 0;
}

class StringType : public PlatformTest {};

TEST_F(StringType, SpaceClassFrom0x0100Up) {
    for (unsigned u = 0x0100; u <= 0xFFFF; ++u) {
        WCHAR unit = static_cast<WCHAR>(u);
        WORD type = 0;
        ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) << "unit " << std::hex << u;
        ASSERT_EQ(expected_space(u), (type & C1_SPACE) != 0) << "unit " << std::hex << u;
    }
}

TEST_F(StringType, ClassifiesEveryUnitOfARun) {
    const WCHAR run[] = {0x3000, 'a', 0x2028, 0x180E, 0};
    WORD types[5] = {};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, run, -1, types)) << "a run ending in NUL";
    const bool spaces[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(spaces[i], (types[i] & C1_SPACE) != 0) << "unit " << i;
}

} // namespace
