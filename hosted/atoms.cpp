// The atom table behind class atoms, registered window messages and
// registered clipboard formats: one name, compared without case, gives one
// number from 0xC000 up to every program.
#include <map>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

const UINT last_atom = 0xFFFF;

std::vector<std::pair<std::u16string, UINT>> names;
UINT next = 0xC000;

UINT register_name(LPCWSTR name) {
    if (name == NULL || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string wanted(name);
    for (const auto &entry : names) {
        if (internal::same_text_nocase(entry.first, wanted))
            return entry.second;
    }
    UINT number = internal::new_atom();
    if (number != 0)
        names.emplace_back(wanted, number);
    return number;
}

} // namespace

namespace internal {

UINT new_atom() {
    return next <= last_atom ? next++ : 0;
}

void reset_atoms() {
    names.clear();
    next = 0xC000;
}

} // namespace internal

UINT registered_number(const std::u16string &name) {
    for (const auto &entry : names) {
        if (internal::same_text_nocase(entry.first, name))
            return entry.second;
    }
    return 0;
}

} // namespace hosted

using namespace hosted;

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
    if (call_fails(Call::RegisterWindowMessageW))
        return 0;
    return register_name(lpString);
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR lpszFormat) {
    if (call_fails(Call::RegisterClipboardFormatW))
        return 0;
    return register_name(lpszFormat);
}
