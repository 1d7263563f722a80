// The in-memory image of the label sectors (settings.index_image): loaded from the diskette,
// or built by the logical format when /F was given.
#pragma once

#include <cstdint>

std::int16_t prepare_index_image(std::int16_t drive, std::int16_t extension_cylinders);
