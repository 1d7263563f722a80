// SPDX-License-Identifier: MIT
// The in-memory image of the label sectors (run_state.index_image): loaded from the diskette,
// or built by the logical format when /F was given.
#pragma once

#include <cstdint>

// Allocates the index image and loads it, or builds it by the logical format with /F; every
// failure ends the program.
void prepare_index_image(std::int16_t drive, std::int16_t extension_cylinders);
