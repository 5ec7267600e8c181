// The executable's icon resources, the system's cursors and stock objects,
// and the mouse pointer's position.
#include <set>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

const uintptr_t instance_handle = 0x400000; // where an executable is loaded
std::set<WORD> icon_ids;
POINT cursor = {0, 0};

bool is_int_resource(LPCWSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

WORD resource_id(LPCWSTR name) {
    return static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
}

} // namespace

namespace internal {

void reset_resources() {
    icon_ids = {256, 257};
    cursor = POINT{0, 0};
}

POINT cursor_position() {
    return cursor;
}

} // namespace internal

HINSTANCE program_instance() {
    return reinterpret_cast<HINSTANCE>(instance_handle);
}

void remove_icon_resource(WORD id) {
    icon_ids.erase(id);
}

void add_icon_resource(WORD id) {
    icon_ids.insert(id);
}

HICON icon_of_resource(WORD id) {
    if (icon_ids.count(id) == 0)
        return NULL;
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x50000 + id));
}

HCURSOR arrow_cursor() {
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x60000 + 32512));
}

HGDIOBJ stock_object(int i) {
    // Stock objects 0 to 19, of which 9 was never defined.
    if (i < 0 || i > 19 || i == 9)
        return NULL;
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x70000 + i));
}

void set_cursor_pos(POINT point) {
    cursor = point;
}

} // namespace hosted

using namespace hosted;

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    if (!is_int_resource(lpIconName))
        return NULL; // the program's icons have numeric ids only
    WORD id = resource_id(lpIconName);
    if (hInstance == NULL) // the system's icons, IDI_APPLICATION and the rest
        return id >= 32512 && id <= 32518
                   ? reinterpret_cast<HICON>(static_cast<uintptr_t>(0x58000 + id))
                   : NULL;
    if (hInstance != program_instance())
        return NULL;             // ERROR_RESOURCE_DATA_NOT_FOUND in another module
    return icon_of_resource(id); // shared: the same handle every time
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    if (hInstance != NULL || !is_int_resource(lpCursorName))
        return NULL; // the executable has no cursor resources
    WORD id = resource_id(lpCursorName);
    if (id < 32512 || id > 32651)
        return NULL;
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x60000 + id));
}

HGDIOBJ WINAPI GetStockObject(int i) {
    return stock_object(i);
}

BOOL WINAPI GetCursorPos(POINT *lpPoint) {
    if (call_fails(Call::GetCursorPos) || lpPoint == NULL)
        return FALSE;
    *lpPoint = cursor;
    return TRUE;
}
