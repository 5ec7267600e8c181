// The parameter checks end the program with a report naming the expression,
// the source and the line.
#include <gtest/gtest.h>

#include "url_text.h"

namespace {

// Death-test patterns are POSIX extended expressions: '*' is escaped.
const char SRC_REPORT[] =
    "Assertion failed: psrc != NULL && \\*psrc != NULL, file vorlent, line [1-9][0-9]*\n";
const char ROOM_REPORT[] = "Assertion failed: \\*pdstmax > 0, file vorlent, line [1-9][0-9]*\n";

class ContractDeath : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(ContractDeath, SkipSpaceWithoutAddress) {
    EXPECT_DEATH(skip_space(nullptr), SRC_REPORT);
}

TEST_F(ContractDeath, SkipSpaceWithoutText) {
    const WCHAR *text = nullptr;
    EXPECT_DEATH(skip_space(&text), SRC_REPORT);
}

TEST_F(ContractDeath, RepairWithoutText) {
    EXPECT_DEATH(repair_url_text(nullptr), SRC_REPORT);
}

TEST_F(ContractDeath, DstTerminateWithoutRoom) {
    WCHAR buffer[1] = {u'q'};
    WCHAR *cursor = buffer;
    SIZE_T room = 0;
    EXPECT_DEATH(dst_terminate(&cursor, &room), ROOM_REPORT);
}

TEST_F(ContractDeath, DstPutWithoutRoom) {
    WCHAR buffer[1] = {u'q'};
    WCHAR *cursor = buffer;
    SIZE_T room = 0;
    EXPECT_DEATH(dst_put(&cursor, &room, u'x'), ROOM_REPORT);
}

TEST_F(ContractDeath, CopyJoinedWithoutRoom) {
    WCHAR buffer[1] = {u'q'};
    EXPECT_DEATH(copy_joined(buffer, 0, u"abc"), ROOM_REPORT);
}

// The check does not go on after a failure: nothing is written at the cursor.
TEST_F(ContractDeath, FailedCheckWritesNothing) {
    EXPECT_EXIT(
        {
            WCHAR buffer[1] = {u'q'};
            WCHAR *cursor = buffer;
            SIZE_T room = 0;
            fprintf(stderr, "before ");
            // The write would happen right after the check; the process must
            // have ended by then, so 'written' is never printed.
            dst_put(&cursor, &room, u'x');
            fprintf(stderr, "written %d\n", buffer[0]);
            exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "^before Assertion failed: \\*pdstmax > 0");
}

} // namespace
