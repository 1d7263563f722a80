// SPDX-License-Identifier: MIT
// Shared parts of the fuzz targets: the input taken apart piece by piece, a check that stops
// the run with a message, a quiet console, and the image format round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drive/floppy.h"
#include "image/image_formats.h"

namespace fuzz {

// The drives of the fuzz process, for the targets that use a drive themselves; every run of
// hostdisk or hostdisk-image has drives of its own.
floppy_drives& drives();

// The fuzzer's bytes, taken from the front; an exhausted input gives zeros.
struct input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t take_u8();
    std::uint16_t take_u16();
    // Up to count bytes (fewer when the input ends).
    std::span<const std::uint8_t> take(std::size_t count);
    std::span<const std::uint8_t> rest();
};

// Aborts with the message when the condition fails (the fuzzer keeps the input).
void check(bool condition, const char* what);

// Console output goes into a buffer that each call empties.
void quiet_console();

// Every field of the two models alike, sector by sector.
bool same_image(const disk_image& a, const disk_image& b);

// Reads the file with the format and checks what every later step relies on: a model that is
// read writes back as a file of the same format that reads as an undamaged model (when the
// first was undamaged) and writes again byte for byte the same; a sector written in place
// reads back with exactly the new data and nothing else changed.
void check_image_format(const image_format& format, std::span<const std::uint8_t> file);

// Whether the extent of an active label (128 bytes, PC code) is damaged, by the rule written
// out here once more: its beginning of extent, end of extent and end of data are five digits;
// the beginning is a sector of the data area (cylinders x + 1 to 74); the end of extent is the
// sector just before the beginning (an empty data set), or a sector not before the beginning;
// the end of data is a sector of the data area from the beginning to the end of extent, or the
// sector behind the end of extent.
bool extent_is_damaged(const std::uint8_t* label, int sector_size, int extension_cylinders);

// Label fields from the input, written into label places of an image file through its format
// (D88 or IMD alike): for each label, a place in label order, the state (active, free, other),
// a name, and the three positions, each a CCHSS from the input, one near the others, or five
// bytes as they come. The file is written anew by its format. Returns false (the file
// unchanged) when it is no image the formats read whole.
bool patch_label_fields(std::vector<std::uint8_t>& file, int extension_cylinders, input& in,
                        int labels);

// The whole file, and a file made of exactly these bytes.
std::vector<std::uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes);

// A temporary directory made once per process.
const std::string& temp_dir();

}  // namespace fuzz
