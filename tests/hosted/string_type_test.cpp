// The hosted character-type query's fault switch; its classes are checked
// against Windows in tests/platform.
#include <gtest/gtest.h>

#include "faults.h"
#include "platform.h"

namespace {

// Host only: the fault switch.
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
