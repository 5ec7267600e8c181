// Character classes as the platform reports them for CT_CTYPE1, reduced to
// what the program asks for: the space class.
#include "platform.h"

#include "faults.h"

namespace {

const WORD C1_DEFINED_BIT = 0x0200;

bool is_platform_space(WCHAR unit) {
    switch (unit) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

} // namespace

BOOL WINAPI GetStringTypeW(DWORD dwInfoType, LPCWCH lpSrcStr, int cchSrc, LPWORD lpCharType) {
    if (hosted::call_fails(hosted::Call::GetStringTypeW))
        return FALSE;
    if (dwInfoType != CT_CTYPE1 || lpSrcStr == NULL || lpCharType == NULL || cchSrc == 0)
        return FALSE;
    if (cchSrc < 0) {
        cchSrc = 0;
        while (lpSrcStr[cchSrc] != 0)
            ++cchSrc;
        ++cchSrc; // the terminator is classified too
    }
    for (int i = 0; i < cchSrc; ++i)
        lpCharType[i] =
            is_platform_space(lpSrcStr[i]) ? (C1_SPACE | C1_DEFINED_BIT) : C1_DEFINED_BIT;
    return TRUE;
}
