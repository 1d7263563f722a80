// Shared parts of the fuzz targets: the input taken apart piece by piece, a check that stops
// the run with a message, a quiet console, and the image format round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image_formats.h"

namespace fuzz {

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

// The whole file, and a file made of exactly these bytes.
std::vector<std::uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes);

// A temporary directory made once per process.
const std::string& temp_dir();

}  // namespace fuzz
