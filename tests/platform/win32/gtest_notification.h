// GoogleTest's Notification for a toolchain without std::mutex (MinGW-w64's
// win32 thread model): a manual-reset event. Included before everything else
// in GoogleTest and the suite, so the platform's settings come first too.
#ifndef VORLENT_TESTS_GTEST_NOTIFICATION_H
#define VORLENT_TESTS_GTEST_NOTIFICATION_H

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
  public:
    Notification() : event_(CreateEventW(NULL, TRUE, FALSE, NULL)) {}
    ~Notification() {
        CloseHandle(event_);
    }
    Notification(const Notification &) = delete;
    Notification &operator=(const Notification &) = delete;
    void Notify() {
        SetEvent(event_);
    }
    void WaitForNotification() {
        WaitForSingleObject(event_, INFINITE);
    }

  private:
    HANDLE event_;
};

} // namespace internal
} // namespace testing

#endif
