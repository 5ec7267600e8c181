// A window procedure that notes every message it is given, in order, and
// passes it to DefWindowProcW: what the window tests compare with the
// platform's sequence of messages.
#ifndef VORLENT_TESTS_RECORDING_PROC_H
#define VORLENT_TESTS_RECORDING_PROC_H

#include <vector>

#include "platform.h"

namespace support {

// The messages seen since the test cleared them.
inline std::vector<UINT> seen;

inline LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    seen.push_back(message);
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace support

#endif
