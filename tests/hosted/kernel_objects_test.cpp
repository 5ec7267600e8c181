// Named mutexes and the last error, and the one table of registered names
// behind window messages and clipboard formats.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class KernelObjects : public DesktopTest {};

TEST_F(KernelObjects, ANameOpensTheObjectThatExistsAndSaysSo) {
    HANDLE first = CreateMutexW(NULL, FALSE, u"Local\\one");
    ASSERT_NE(first, (HANDLE)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    HANDLE second = CreateMutexW(NULL, FALSE, u"one"); // Local is the default namespace
    ASSERT_NE(second, (HANDLE)NULL);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CreateMutexW(NULL, FALSE, u"Local\\ONE");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "object names are compared with case";
    CreateMutexW(NULL, FALSE, u"Global\\one");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "another namespace";
    EXPECT_EQ(CreateMutexW(NULL, FALSE, u"Local\\a\\b"), (HANDLE)NULL);
}

TEST_F(KernelObjects, TheObjectLivesWhileAnyHandleIsOpen) {
    HANDLE first = CreateMutexW(NULL, TRUE, u"Local\\life");
    HANDLE second = CreateMutexW(NULL, TRUE, u"Local\\life");
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(hosted::mutex_exists(u"Local\\life"));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_FALSE(hosted::mutex_exists(u"Local\\life"));
    EXPECT_FALSE(CloseHandle(second));
    CreateMutexW(NULL, FALSE, u"Local\\life");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "a closed object came back";
}

TEST_F(KernelObjects, TheEndOfTheProcessClosesOnlyItsOwnHandles) {
    CreateMutexW(NULL, FALSE, u"Local\\mine");
    hosted::foreign_create_mutex(u"Local\\theirs");
    hosted::program_process_ended();
    EXPECT_FALSE(hosted::mutex_exists(u"Local\\mine"));
    EXPECT_TRUE(hosted::mutex_exists(u"Local\\theirs"));
    EXPECT_EQ(hosted::open_mutex_handles(), 1u);
}

TEST_F(KernelObjects, RegisteredNamesShareOneTableWithoutCase) {
    UINT message = RegisterWindowMessageW(u"TaskbarCreated");
    EXPECT_GE(message, 0xC000u);
    EXPECT_LE(message, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u"taskbarcreated"), message);
    EXPECT_EQ(RegisterClipboardFormatW(u"TASKBARCREATED"), message)
        << "messages and formats come from one atom table";
    UINT format = RegisterClipboardFormatW(u"ExcludeClipboardContentFromMonitorProcessing");
    EXPECT_NE(format, message);
    EXPECT_EQ(hosted::registered_number(u"excludeclipboardcontentfrommonitorprocessing"), format);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(NULL), 0u);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = default_proc;
    wc.lpszClassName = u"a class";
    ATOM atom = RegisterClassW(&wc);
    EXPECT_NE(atom, (ATOM)message);
    EXPECT_NE(atom, (ATOM)format);
}

TEST_F(KernelObjects, IsClipboardFormatAvailableNeedsNoOpenClipboard) {
    UINT mark = RegisterClipboardFormatW(u"CanIncludeInClipboardHistory");
    EXPECT_FALSE(IsClipboardFormatAvailable(mark));
    ASSERT_TRUE(hosted::foreign_copy(
        NULL, {hosted::unicode_text(u"x"), hosted::raw_format(mark, std::string(4, '\0'))}));
    EXPECT_FALSE(hosted::clipboard_is_open());
    EXPECT_TRUE(IsClipboardFormatAvailable(mark));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(0));
}

} // namespace
