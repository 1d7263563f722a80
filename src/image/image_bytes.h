// SPDX-License-Identifier: MIT
// Little-endian fields of an image file, read at named offsets with bounds checks.
//
// Every getter answers false when the field does not lie wholly inside the bytes, so a
// reader never looks past the end of a truncated or lying file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using image_bytes = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside the bytes (no overflow).
inline bool image_range_fits(image_bytes bytes, std::size_t offset, std::size_t length) {
    return offset <= bytes.size() && length <= bytes.size() - offset;
}

inline bool get_u8(image_bytes bytes, std::size_t offset, std::uint8_t& value) {
    if (!image_range_fits(bytes, offset, 1)) return false;
    value = bytes[offset];
    return true;
}

inline bool get_u16le(image_bytes bytes, std::size_t offset, std::uint16_t& value) {
    if (!image_range_fits(bytes, offset, 2)) return false;
    value = static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    return true;
}

inline bool get_u32le(image_bytes bytes, std::size_t offset, std::uint32_t& value) {
    if (!image_range_fits(bytes, offset, 4)) return false;
    value = static_cast<std::uint32_t>(bytes[offset]) |
            static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
            static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
            static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
    return true;
}

inline void put_u16le(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::uint8_t>(value);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32le(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
