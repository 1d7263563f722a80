// SPDX-License-Identifier: MIT
// Diskettes for the tests of list, extract, check and map: made by hostdisk-image create, with
// data sets written by hand through the virtual drive (label and records) or by hostdisk.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "base/code_tables.h"
#include "base/program_end.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/label_builder.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace test {

inline run_result image_tool(const std::vector<std::string>& arguments,
                             const environment& env = {}) {
    std::vector<std::string> argv{hostdisk_image_bin};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, env);
}

// EBCDIC of single-byte PC text.
inline std::string ebcdic(const std::string& pc) {
    std::string out;
    for (char c : pc)
        out.push_back(static_cast<char>(ank_to_ebcdic[static_cast<unsigned char>(c)]));
    return out;
}

// A record: the bytes, then EBCDIC blanks up to the length.
inline std::string record(const std::string& bytes, std::size_t length) {
    std::string r = bytes.substr(0, length);
    r.resize(length, '\x40');
    return r;
}

// Writes a data set by hand: its label (in the half of the label sector at label_cchss) and
// its data, written sector after sector from the beginning of extent (padded with zeros).
inline void put_data_set(const std::string& image, std::int16_t sector_size,
                         std::int32_t label_cchss, int half, const label_spec& spec,
                         std::string data = "") {
    try {
        diskette_drive drive(image, sector_size);
        std::string sector = drive.label_sector(label_cchss);
        sector.replace(static_cast<std::size_t>(half) * 128, 128, make_label(spec));
        drive.write_label_sector(label_cchss, sector);
        if (!data.empty()) {
            std::size_t sectors = (data.size() + sector_size - 1) / sector_size;
            data.resize(sectors * sector_size, '\0');
            disk_address p = address_at(test::geometry(), std::stoi(spec.boe));
            write_sectors(test::drives(), test::geometry(), drive.number, p,
                          reinterpret_cast<const std::uint8_t*>(data.data()),
                          static_cast<std::int16_t>(sectors));
        }
        flush_sectors(test::drives(), drive.number);
    } catch (const program_end&) {
        ADD_FAILURE() << "the drive refused to write " << image;
    }
}

// The image file as the model of its format's reader, to change sectors and save again
// (save_image).
inline disk_image model_of(const std::string& path) {
    std::string bytes = read_file(path);
    std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
    disk_image model;
    const image_format* format = recognise_image(file);
    EXPECT_TRUE(format != nullptr && format->read(file, model)) << path;
    return model;
}

// The SHA-256 of the bytes as coreutils' sha256sum gives it: 64 lower-case hex digits.
inline std::string sha256sum(const std::string& bytes) {
    run_result r = run_program({"/usr/bin/env", "sha256sum"}, {}, bytes);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, 64);
}

// The bytes of every sector of cylinder 0 as the image file records them: head 0 sectors 1 to
// 26, then head 1 sectors 1 to 26 where the diskette has a head 1.
inline std::string cylinder_0_bytes(const std::string& image) {
    disk_image model = model_of(image);
    std::string bytes;
    for (int head : {0, 1}) {
        bool recorded = false;
        for (const image_track& t : model.tracks) recorded |= t.cylinder == 0 && t.head == head;
        for (int r = 1; recorded && r <= 26; ++r) {
            const image_sector& s = sector_of(model, 0, head, r);
            bytes.append(s.data.begin(), s.data.end());
        }
    }
    return bytes;
}

inline label_spec figures(std::string boe, std::string eod, std::string block, std::string record,
                          char attribute, std::string offset) {
    label_spec s;
    s.boe = std::move(boe);
    s.eod = std::move(eod);
    s.block = std::move(block);
    s.record = std::move(record);
    s.attribute = attribute;
    s.offset = std::move(offset);
    return s;
}

// FOO: two 80-byte records packed in one sector; BAR: two 300-byte records spanning two
// sectors each (record length left blank, as hostdisk leaves it); ODD: an offset to the next
// record space that is no whole number of records.
inline std::string hand_made_diskette(const std::string& dir) {
    std::string image = formatted_diskette({.path = dir + "/disk.d88"}).path;
    label_spec foo = figures("01001", "01002", "00240", "0080", 'B', "00080");
    foo.eoe = "01001";
    put_data_set(image, 256, 8, 0, foo,
                 record(ebcdic("HELLO"), 80) + record("\x28\xA4\xA2\x29", 80));
    label_spec bar = figures("01002", "01006", "00300", "    ", ' ', "     ");
    bar.name = "BAR";
    bar.eoe = "01005";
    bar.date = "911107";
    put_data_set(
        image, 256, 101, 1, bar,
        record(ebcdic("ABC"), 300) + std::string(212, '\0') + record(ebcdic("XYZ  "), 300));
    label_spec odd = figures("01006", "01007", "00240", "0080", 'B', "00170");
    odd.name = "ODD";
    odd.eoe = "01006";
    put_data_set(image, 256, 9, 0, odd, std::string(240, '\x40'));
    return image;
}

}  // namespace test
