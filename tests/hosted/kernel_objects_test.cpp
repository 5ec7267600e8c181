// What only the hosted kernel objects and names can show: the end of the
// program's process and the desktop's records. Their rules are in
// tests/platform, run on both platforms.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class KernelObjects : public DesktopTest {};

// Host only: the end of the program's process, and the desktop's records.
TEST_F(KernelObjects, TheEndOfTheProcessClosesOnlyItsOwnHandles) {
    CreateMutexW(NULL, FALSE, u"Local\\mine");
    hosted::foreign_create_mutex(u"Local\\theirs");
    hosted::program_process_ended();
    EXPECT_FALSE(hosted::mutex_exists(u"Local\\mine"));
    EXPECT_TRUE(hosted::mutex_exists(u"Local\\theirs"));
    EXPECT_EQ(hosted::open_mutex_handles(), 1u);
}

// Host only: the desktop's records of names and mutexes.
TEST_F(KernelObjects, TheRecordsShowNamesAndMutexes) {
    UINT format = RegisterClipboardFormatW(u"ExcludeClipboardContentFromMonitorProcessing");
    EXPECT_EQ(hosted::registered_number(u"excludeclipboardcontentfrommonitorprocessing"), format);
    EXPECT_EQ(hosted::registered_number(u"nobody registered this"), 0u);
    HANDLE handle = CreateMutexW(NULL, FALSE, u"Local\\life");
    EXPECT_TRUE(hosted::mutex_exists(u"Local\\life"));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(hosted::mutex_exists(u"Local\\life"));
}

} // namespace
