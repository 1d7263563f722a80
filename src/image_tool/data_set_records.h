// SPDX-License-Identifier: MIT
// The records of a data set on the open diskette, read for extract and for list's
// fingerprints: straight out of the image where every sector reads cleanly, else sector by
// sector through the drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "image_tool/damage.h"
#include "image_tool/data_set.h"
#include "image_tool/decode.h"
#include "image_tool/diskette.h"

// The records of a data set, each record_length bytes, in order: every one of them, also
// those in sectors with a deleted-data mark.
struct data_set_records {
    file_bytes sectors;                // large ones come with their pages mapped
    std::vector<record_view> records;  // into sectors, into the open image, or blank_record
    // For each sector from the beginning of extent whether it has a deleted-data mark (its
    // bytes read all the same); empty when none has.
    std::vector<bool> deleted;
    // The sectors from the beginning of extent to the end of data that cannot be read, and
    // for each run the records that lie in it, wholly or in part (0-based; count 0: none).
    std::vector<unreadable_run> unreadable;
    struct record_range {
        std::int32_t first = 0, count = 0;
    };
    std::vector<record_range> damaged;
    // What a record that lies in an unreadable sector is given as: record length bytes 40h,
    // the blank of the record codes.
    std::vector<std::uint8_t> blank_record;
    bool complete() const { return unreadable.empty(); }
};

// The blank byte that fills a record of an unreadable sector.
inline constexpr std::uint8_t salvage_fill = 0x40;

// Reads the records of a data set of known layout whose extent begins at first. stop: the
// first sector that cannot be read ends the program (program_end, as hostdisk's reads do);
// go_on: every sector is read, the ones that fail are listed, and each record that lies in
// one of them comes as blank_record.
enum class unreadable_sectors_mode { stop, go_on };
data_set_records read_data_set_records(const diskette& d, const data_set_layout& layout,
                                       std::int32_t first, unreadable_sectors_mode mode);

// The records less those that lie, wholly or in part, in a sector with a deleted-data mark;
// left_out counts them by sector (as read.deleted, each record in every sector it lies in).
std::vector<record_view> records_outside_deleted(const data_set_records& read,
                                                 const data_set_layout& layout, int sector_size,
                                                 std::vector<int>& left_out);

// The fingerprint of a data set's records (fingerprint.h), those in sectors with a
// deleted-data mark too; nothing when its layout is not known or a record lies in a sector
// that cannot be read.
std::optional<std::string> records_fingerprint(const diskette& d, const data_set_label& label);
