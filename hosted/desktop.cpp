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
    internal::reset_listeners();
    internal::reset_clipboard(); // before memory: its blocks go with the memory
    internal::reset_windows();
    internal::reset_resources();
    internal::reset_timers();
    internal::reset_kernel_objects();
    internal::reset_atoms();
    internal::reset_desktops();
    reset_faults();
    reset_global_memory();
    internal::start_shell_at_reset();
}

} // namespace hosted
