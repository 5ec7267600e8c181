// The platform as the program sees it on Windows: the SDK's own headers.
#ifndef VORLENT_PLATFORM_H
#define VORLENT_PLATFORM_H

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
#include <shellapi.h>

// The icon record must be the full current one, which ends with the balloon
// icon handle; older layouts are sized differently.
static_assert(sizeof(NOTIFYICONDATAW) == (sizeof(void *) == 8 ? 976 : 956),
              "NOTIFYICONDATAW is not the current layout: check _WIN32_WINNT and _WIN32_IE");

#endif
