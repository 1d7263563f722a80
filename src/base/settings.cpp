// SPDX-License-Identifier: MIT
#include "base/settings.h"

#include <cstdlib>

#include "base/diskette_geometry.h"
#include "base/run_events.h"

// Derives the kanji code, the track limit and the blocking of a run, falling back to JEF or zero
// where a lookup finds nothing.
std::int16_t kanji_code_from_environment() {
    const char* value = std::getenv("KC");
    int code = value != nullptr ? kanji_code_named(value) : -1;
    return static_cast<std::int16_t>(code >= 0 ? code : kanji_jef);
}

std::int32_t track_capacity(std::int16_t data_sector_size) {
    const track_geometry* track = data_track_of_size(data_sector_size);
    return track != nullptr ? bytes_per_track(*track) : 0;
}

blocking_figures blocking_figures_for(std::int16_t record_length, std::int16_t blocking_factor,
                                      std::int16_t data_sector_size) {
    std::int32_t sector_size = data_sector_size;
    auto sectors_for = [&](std::int32_t bytes) {
        // Rounds up to whole sectors: 300 bytes in 256-byte sectors give (300 + 255) / 256 = 2.
        return static_cast<std::int16_t>(sector_size > 0 ? (bytes + sector_size - 1) / sector_size
                                                         : 0);
    };
    if (blocking_factor == 0) {
        // Needs a nonzero record_length. With 256-byte sectors, 80-byte records give {3, 0},
        // 300-byte ones {0, 2}: one figure is 0.
        auto records = static_cast<std::int16_t>(sector_size / record_length);
        return {records, records == 0 ? sectors_for(record_length) : std::int16_t{0}};
    }
    return {blocking_factor, sectors_for(std::int32_t{blocking_factor} * record_length)};
}

run_events& silent_run_events() {
    // Shared by all callers; it holds no data, so runs cannot affect each other.
    static run_events silent;
    return silent;
}
