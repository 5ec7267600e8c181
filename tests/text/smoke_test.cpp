#include <gtest/gtest.h>
#include "url_text.h"
TEST(Smoke, Builds) { EXPECT_EQ(1, is_space(u' ')); }
