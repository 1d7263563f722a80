// The in-memory image of the label sectors (run_state.index_image): loaded from the diskette,
// or built by the logical format when /F was given.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the index image with x label extension cylinders: one 256-byte slot per sector
// position of cylinders 0 to x (image_slot_offset), 52 to a cylinder.
constexpr std::size_t index_image_size(int extension_cylinders) {
    return static_cast<std::size_t>(extension_cylinders + 1) * 52 * 256;
}

// Allocates the index image and loads it, or builds it by the logical format with /F; every
// failure ends the program.
void prepare_index_image(std::int16_t drive, std::int16_t extension_cylinders);
