// Conversion between UTF-16 units and the 8-bit text formats of the clipboard.
#ifndef HOSTED_CODE_PAGES_H
#define HOSTED_CODE_PAGES_H

#include "platform.h"

namespace hosted {
namespace internal {

// The unit a byte of CF_TEXT (Windows-1252) or CF_OEMTEXT (437) stands for.
char16_t unit_of_byte(unsigned char byte, UINT format);
// The byte of a unit in that format; '?' for a unit it has no byte for
// (Windows would first look for a similar character: "best fit").
unsigned char byte_of_unit(char16_t unit, UINT format);

} // namespace internal
} // namespace hosted

#endif
