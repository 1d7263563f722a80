// SPDX-License-Identifier: MIT
// The diskette image formats, recognised by their content.
//
// Each format is one file of free functions (d88.cpp, imd.cpp) and one row of the table in
// image_formats.cpp: adding a format is one new file and one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/disk_image.h"
#include "image/image_bytes.h"
#include "image/sector_table.h"

// "Not this format" and "this format, but too damaged to use" are different answers: the
// second stops the search, so a broken D88 is not taken for something else.
enum class probe_result { not_this, this_format, damaged };

// How a writer keeps sectors of one repeated byte: as that byte where the format allows it
// (IMD), or always in full (so that every later write can go to the file in place).
enum class sector_storage { compact, full };

// Bytes to put into the image file at an offset, for a write in place.
struct file_patch {
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

struct image_format {
    std::string_view name;        // "d88", "imd"
    std::string_view extensions;  // usual file name endings, space-separated, lower case
    probe_result (*probe)(image_bytes file);
    // Fills the model. False when the file cannot be used at all; parts that could not be
    // understood set image.damaged and leave those sectors out.
    bool (*read)(image_bytes file, disk_image& image);
    std::vector<std::uint8_t> (*write)(const disk_image& image, sector_storage storage);
    // The bytes that give the sector (read from this format's file) the new data, without its
    // deleted mark and error flag. False when that changes the file's shape (the file must
    // then be written anew).
    bool (*patch)(const image_sector& sector, std::span<const std::uint8_t> data,
                  std::vector<file_patch>& patches);
    // The table of the file's sectors, pointing into the file; false as read answers false.
    // read is this table made into the model.
    bool (*index)(image_bytes file, sector_table& table);
    // The same write in place on the table: the bytes [begin, end) of the file that it changes
    // (false as patch answers false), and the change itself, made in the file's bytes and in
    // the entry.
    bool (*write_range)(const sector_entry& sector, std::span<const std::uint8_t> data,
                        std::size_t& begin, std::size_t& end);
    void (*write_in_place)(std::span<std::uint8_t> file, sector_entry& sector,
                           std::span<const std::uint8_t> data);
    // The table of the tracks alone, none of them indexed, with every damage that index finds
    // (what the file's structure tells: its header, where each track's records begin and end);
    // false as index answers false. Indexing each track then gives index's table. nullptr for
    // a format that is indexed whole.
    bool (*outline)(image_bytes file, sector_table& table);
    // The sectors of an outlined track (table.tracks[track], not indexed) into the table.
    void (*index_track)(image_bytes file, sector_table& table, std::size_t track);
};

std::span<const image_format> image_formats();
// By name ("d88", "IMD": the letter case does not count); nullptr when none has it.
const image_format* image_format_named(std::string_view name);
// By the file name's ending (".d88", ".IMD", ...); nullptr when none fits.
const image_format* image_format_for_file_name(std::string_view file_name);

// The format of the file's content; nullptr when no format recognises it, or when the one
// that does finds it too damaged to use.
const image_format* recognise_image(image_bytes file);

// The format that takes the file for its own but finds it too damaged to use at all (a D88
// shorter than its header, an IMD whose comment never ends); nullptr when none does.
const image_format* damaged_image_format(image_bytes file);

// The functions of each format.
probe_result d88_probe(image_bytes file);
bool d88_read(image_bytes file, disk_image& image);
std::vector<std::uint8_t> d88_write(const disk_image& image, sector_storage storage);
bool d88_patch(const image_sector& sector, std::span<const std::uint8_t> data,
               std::vector<file_patch>& patches);
bool d88_index(image_bytes file, sector_table& table);
bool d88_write_range(const sector_entry& sector, std::span<const std::uint8_t> data,
                     std::size_t& begin, std::size_t& end);
void d88_write_in_place(std::span<std::uint8_t> file, sector_entry& sector,
                        std::span<const std::uint8_t> data);
bool d88_outline(image_bytes file, sector_table& table);
void d88_index_track(image_bytes file, sector_table& table, std::size_t track);

probe_result imd_probe(image_bytes file);
bool imd_read(image_bytes file, disk_image& image);
std::vector<std::uint8_t> imd_write(const disk_image& image, sector_storage storage);
bool imd_patch(const image_sector& sector, std::span<const std::uint8_t> data,
               std::vector<file_patch>& patches);
bool imd_index(image_bytes file, sector_table& table);
bool imd_write_range(const sector_entry& sector, std::span<const std::uint8_t> data,
                     std::size_t& begin, std::size_t& end);
void imd_write_in_place(std::span<std::uint8_t> file, sector_entry& sector,
                        std::span<const std::uint8_t> data);

// HFE version 1 (the HxC and FlashFloppy bit-stream file): every track's cells encoded from
// its sectors (bit_cells.h), read back by decoding them. Not yet a row of the table: the drive
// keeps a diskette's sectors in the file's bytes, which an HFE file does not hold as such.
probe_result hfe_probe(image_bytes file);
bool hfe_read(image_bytes file, disk_image& image);
std::vector<std::uint8_t> hfe_write(const disk_image& image, sector_storage storage);
