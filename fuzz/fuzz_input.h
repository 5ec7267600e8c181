// Fuzz input as text: bytes taken in pairs as little-endian UTF-16 units.
#ifndef VORLENT_FUZZ_INPUT_H
#define VORLENT_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

inline std::u16string units_of(const uint8_t *data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return text;
}

#endif
