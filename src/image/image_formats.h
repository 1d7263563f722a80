// SPDX-License-Identifier: MIT
// The diskette image containers, recognised by their content.
//
// Each container is one file (d88.cpp, imd.cpp, raw.cpp, hfe.cpp) that defines its row, an
// image_format, and one line of the table in image_formats.cpp: adding a container is one new
// file and one row. Everything a container knows of its files lives in its file: its name and
// endings, its probe, its table of sectors, its writer, its write in place and its texts; the
// in-memory diskette (disk_image.h, sector_table.h) carries none of its fields, only the header
// it keeps for itself (container_header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

struct image_format {
    std::string_view name;        // "d88", "imd"
    std::string_view extensions;  // usual file name endings, space-separated, lower case
    probe_result (*probe)(image_bytes file);
    // The table of the file's sectors, pointing into the file, and the container's header.
    // False when the file cannot be used at all; parts that could not be understood set
    // table.damaged and leave those sectors out.
    bool (*index)(image_bytes file, sector_table& table);
    // The file of the diskette. A header that another container kept is not looked at.
    std::vector<std::uint8_t> (*write)(const disk_image& image, sector_storage storage);
    // The write in place of a sector of the table: the bytes [begin, end) of the file that it
    // changes (false when it changes the file's shape: the file must then be written anew),
    // and the change itself, made in the file's bytes and in the entry (without its deleted
    // mark and error flag), and in the table's decoded bytes where it keeps the data there.
    bool (*write_range)(const sector_table& table, const sector_entry& sector,
                        std::span<const std::uint8_t> data, std::size_t& begin, std::size_t& end);
    void (*write_in_place)(std::span<std::uint8_t> file, sector_table& table, sector_entry& sector,
                           std::span<const std::uint8_t> data);
    // The table of the tracks alone, none of them indexed, with every damage that index finds
    // (what the file's structure tells: its header, where each track's records begin and end);
    // false as index answers false. Indexing each track then gives index's table. nullptr for
    // a container that is indexed whole.
    bool (*outline)(image_bytes file, sector_table& table);
    // The sectors of an outlined track (table.tracks[track], not indexed) into the table.
    void (*index_track)(image_bytes file, sector_table& table, std::size_t track);
    // What hostdisk-image says of a file that the probe finds too damaged to use at all.
    std::string_view damaged_text;
    // For a container without a signature, known by the file's name alone: why a file of that
    // name is none (for a raw image: its size, and the sizes it could have); nullptr otherwise.
    std::string (*not_this_text)(image_bytes file);
    // What of the diskette the container cannot hold: "" when it holds all of it, else the
    // first thing it would lose (a sector named by its position); nullptr: it holds what the
    // model holds.
    std::string (*cannot_hold)(const disk_image& image);

    // The model of the file: its table, every sector's data copied out (one function for
    // every container).
    bool read(image_bytes file, disk_image& image) const;
};

std::span<const image_format* const> image_formats();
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
