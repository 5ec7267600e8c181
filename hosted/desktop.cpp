// Resetting the whole hosted desktop between tests.
#include "desktop_internal.h"
#include "faults.h"
#include "global_memory.h"

namespace hosted {

void reset_desktop() {
    internal::reset_messages();
    internal::reset_boxes();
    internal::reset_menus();
    internal::reset_tray();
    internal::reset_chain();
    internal::reset_clipboard(); // before memory: its blocks go with the memory
    internal::reset_windows();
    internal::reset_resources();
    reset_faults();
    reset_global_memory();
}

} // namespace hosted
