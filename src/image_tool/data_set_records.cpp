// SPDX-License-Identifier: MIT
#include "image_tool/data_set_records.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/disk_error.h"
#include "drive/disk_status.h"
#include "drive/floppy.h"
#include "image_tool/fingerprint.h"

namespace {

// Where record k lies in the bytes from the beginning of extent on.
std::size_t record_offset(const data_set_layout& layout, int sector_size, std::int32_t k) {
    // A block starts on a sector, so its size here includes the unused bytes behind its records.
    // With 3 records of 80 in a 256-byte sector, record 4 is in block 1 at place 1: 256 + 80 =
    // 336. The layout must be a known one, as records_per_block is a divisor.
    const auto block_bytes = static_cast<std::size_t>(layout.sectors_per_block * sector_size);
    return static_cast<std::size_t>(k / layout.records_per_block) * block_bytes +
           static_cast<std::size_t>(k % layout.records_per_block * layout.record_length);
}

// The records are views into `sectors` and not copies, so that buffer must neither go away nor be
// resized while they are in use.
std::vector<record_view> records_of(const file_bytes& sectors, const data_set_layout& layout,
                                    int sector_size) {
    std::vector<record_view> records;
    // The count is held at 0 or above before the cast, since a negative one would turn into a huge
    // size.
    records.reserve(static_cast<std::size_t>(std::max(layout.records, 0)));
    const auto length = static_cast<std::size_t>(layout.record_length);
    for (std::int32_t k = 0; k < layout.records; ++k)
        records.emplace_back(sectors.data() + record_offset(layout, sector_size, k), length);
    return records;
}

// A result whose size is not the sector size tells the callers that the sector cannot be used from
// the image. The recording is chosen per position, because FM and MFM sectors can occur on one
// diskette.
std::span<const std::uint8_t> sector_view(const diskette& d, const disk_address& position) {
    return floppy_sector_view(
        d.of_run->drives, d.drive, static_cast<std::uint8_t>(position.size_code),
        static_cast<std::uint16_t>(position.cylinder), static_cast<std::uint8_t>(position.head),
        static_cast<std::uint8_t>(position.sector),
        is_fm_position(d.of_run->geometry, position) ? recording::fm : recording::mfm);
}

// The data set's sectors copied straight out of the image when every one of them is there and
// reads cleanly; nothing otherwise, and the drive reads them one by one and says what fails.
std::optional<file_bytes> sectors_in_image(const diskette& d, std::int32_t first,
                                           std::int32_t count) {
    const auto size = static_cast<std::size_t>(d.sector_size);
    file_bytes bytes(static_cast<std::size_t>(count) * size);
    disk_address position = address_at(d.of_run->geometry, first);
    for (std::int32_t k = 0; k < count; ++k) {
        std::span<const std::uint8_t> data = sector_view(d, position);
        // One unusable sector gives up the whole copy, including what was copied before it;
        // read_data_set_records then starts again through the drive.
        if (data.size() != size) return std::nullopt;
        std::memcpy(bytes.data() + static_cast<std::size_t>(k) * size, data.data(), size);
        disk_address_next(d.of_run->geometry, position);
    }
    return bytes;
}

// The records straight in the image's sectors, while it is open, when a block is one sector
// and every sector of the data set is there and reads cleanly; nothing otherwise.
std::optional<std::vector<record_view>> records_in_image(const diskette& d,
                                                         const data_set_layout& layout,
                                                         std::int32_t first) {
    const auto size = static_cast<std::size_t>(d.sector_size);
    const auto length = static_cast<std::size_t>(layout.record_length);
    // A record can be a view only if its bytes lie together, and separate sectors need not adjoin
    // in memory, so a block must fit one sector. The other two tests keep the records within the
    // sectors walked and within each sector's bytes.
    if (layout.sectors_per_block != 1 || layout.blocks > layout.sectors ||
        static_cast<std::size_t>(std::max(layout.records_per_block, 0)) * length > size)
        return std::nullopt;
    std::vector<record_view> records;
    records.reserve(static_cast<std::size_t>(std::max(layout.records, 0)));
    disk_address position = address_at(d.of_run->geometry, first);
    // Goes through all sectors, also those that hold no record, since a single one that does not
    // read cleanly must send the caller to the slower ways.
    for (std::int32_t k = 0; k < layout.sectors; ++k) {
        std::span<const std::uint8_t> data = sector_view(d, position);
        if (data.size() != size) return std::nullopt;
        // The last block may be short: with 13 records at 3 to a block, sector 4 has 13 - 12 = 1
        // left and adds one view instead of three.
        std::int32_t left = layout.records - k * layout.records_per_block;
        std::int32_t in_block = k < layout.blocks ? std::min(left, layout.records_per_block) : 0;
        for (std::int32_t r = 0; r < in_block; ++r)
            records.emplace_back(data.data() + static_cast<std::size_t>(r) * length, length);
        disk_address_next(d.of_run->geometry, position);
    }
    return records;
}

// Every sector through the drive, going on past the ones that cannot be read.
file_bytes sectors_through_drive(const diskette& d, std::int32_t first, std::int32_t count,
                                 std::vector<unreadable_run>& unreadable,
                                 std::vector<bool>& deleted) {
    const auto size = static_cast<std::size_t>(d.sector_size);
    file_bytes bytes(static_cast<std::size_t>(count) * size);
    // One flag per sector, counted from `first` and not by position, so that it shares its index
    // with the sectors in `bytes`.
    deleted.assign(static_cast<std::size_t>(count), false);
    disk_address position = address_at(d.of_run->geometry, first);
    // No sector has this position, so the first one read has no predecessor that a run could be
    // continued from.
    std::int32_t previous = -1;
    for (std::int32_t k = 0; k < count; ++k) {
        std::uint8_t* sector = bytes.data() + static_cast<std::size_t>(k) * size;
        std::uint16_t status =
            read_sector_status(d.of_run->drives, d.of_run->geometry, d.drive, position, sector);
        // An unreadable sector goes into a run and gets no deleted flag, even if its status has
        // the mark too. The flag is for sectors whose data was read.
        if (!disk_status_accepted(status))
            add_unreadable(unreadable, position.cchss, previous, status);
        else if ((status & disk_status::deleted_mark) != 0)
            deleted[static_cast<std::size_t>(k)] = true;
        // Moved on after readable sectors as well: a good sector between two bad ones thereby
        // separates them into two runs.
        previous = position.cchss;
        disk_address_next(d.of_run->geometry, position);
    }
    return bytes;
}

// The records that lie in the unreadable sectors become blank_record, and each run learns
// which they are.
void blank_damaged_records(const disk_geometry& geometry, data_set_records& read,
                           const data_set_layout& layout, std::int32_t first, int sector_size) {
    // The run of each sector from the beginning of extent on, -1 for a sector that reads.
    std::vector<int> run_of(static_cast<std::size_t>(layout.sectors), -1);
    for (std::size_t r = 0; r < read.unreadable.size(); ++r) {
        // Turns the run's position into an index from the beginning of extent. The dereference
        // relies on the run having been found by stepping from `first`, so that its start can be
        // reached from there.
        std::int32_t k = *sector_distance(geometry, first, read.unreadable[r].first);
        for (disk_address p = address_at(geometry, read.unreadable[r].first);
             p.cchss <= read.unreadable[r].last; disk_address_next(geometry, p))
            run_of[static_cast<std::size_t>(k++)] = static_cast<int>(r);
    }
    // Parallel to `unreadable`: entry r belongs to run r. A count that stays 0 means that no
    // record lies in the run.
    read.damaged.assign(read.unreadable.size(), {});
    // One buffer serves all the blanked records, which become views of it. It has to have its
    // final size before the first of them is assigned.
    read.blank_record.assign(static_cast<std::size_t>(layout.record_length), salvage_fill);
    const auto size = static_cast<std::size_t>(sector_size);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(read.records.size()); ++k) {
        std::size_t begin = record_offset(layout, sector_size, k);
        std::size_t end = begin + static_cast<std::size_t>(layout.record_length);
        bool blank = false;
        // Visits the sectors that the record touches. With 256-byte sectors, bytes 336 to 415
        // touch sector 1 alone; a 300-byte record from 512 on touches sectors 2 and 3.
        for (std::size_t s = begin / size; s * size < end; ++s) {
            int r = run_of[s];
            if (r < 0) continue;
            data_set_records::record_range& range = read.damaged[static_cast<std::size_t>(r)];
            if (range.count == 0) range.first = k;
            // A record that touches several sectors of a run is counted once: after record 4 has
            // set first = 4 and count = 1, its next sector finds 4 + 1 <= 4 false. Record 5 then
            // makes the count 2. A record that touches two runs is entered in both.
            if (range.first + range.count <= k) range.count = k - range.first + 1;
            blank = true;
        }
        // The whole record is replaced even if one of its sectors did read, so no record is a mix
        // of real data and fill.
        if (blank) read.records[static_cast<std::size_t>(k)] = read.blank_record;
    }
}

}  // namespace

data_set_records read_data_set_records(const diskette& d, const data_set_layout& layout,
                                       std::int32_t first, unreadable_sectors_mode mode) {
    data_set_records read;
    // Tries the way without copying first. The records then point into the image itself and are
    // good while it stays open; `sectors`, `deleted` and `unreadable` stay empty.
    if (std::optional<std::vector<record_view>> in_image = records_in_image(d, layout, first)) {
        read.records = std::move(*in_image);
        return read;
    }
    // Blocks of several sectors get here even on a clean diskette: the copy puts their sectors
    // side by side, so that a record can run on from one into the next.
    if (std::optional<file_bytes> copied = sectors_in_image(d, first, layout.sectors)) {
        read.sectors = std::move(*copied);
    } else if (mode == unreadable_sectors_mode::stop) {
        // A sector with a deleted-data mark is never in the image's clean view: only the
        // drive's reads tell them.
        std::vector<std::uint8_t> through_drive =
            read_data_sectors(d, first, layout.sectors, &read.deleted);
        read.sectors.assign(through_drive.begin(), through_drive.end());
    } else {
        // Fills `unreadable` and goes on to the end, whereas the stop mode leaves it empty and so
        // skips the blanking below.
        read.sectors =
            sectors_through_drive(d, first, layout.sectors, read.unreadable, read.deleted);
    }
    // Without a single mark the flags are dropped, so that an empty `deleted` is enough to tell
    // that no sector has one.
    if (std::find(read.deleted.begin(), read.deleted.end(), true) == read.deleted.end())
        read.deleted.clear();
    // Must follow the last change to `sectors`, as the records point into it, and come before the
    // blanking, which redirects some of these views.
    read.records = records_of(read.sectors, layout, d.sector_size);
    if (!read.unreadable.empty())
        blank_damaged_records(d.of_run->geometry, read, layout, first, d.sector_size);
    return read;
}

std::vector<record_view> records_outside_deleted(const data_set_records& read,
                                                 const data_set_layout& layout, int sector_size,
                                                 std::vector<int>& left_out) {
    // Counts per sector, not per record: a record that touches two marked sectors adds to both, so
    // the sum can be higher than the number of records left out.
    left_out.assign(read.deleted.size(), 0);
    std::vector<record_view> kept;
    kept.reserve(read.records.size());
    const auto size = static_cast<std::size_t>(sector_size);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(read.records.size()); ++k) {
        std::size_t begin = record_offset(layout, sector_size, k);
        std::size_t end = begin + static_cast<std::size_t>(layout.record_length);
        bool marked = false;
        // The second limit also covers an empty `deleted`: no sector is looked at, and all records
        // are kept.
        for (std::size_t s = begin / size; s * size < end && s < read.deleted.size(); ++s)
            if (read.deleted[s]) {
                marked = true;
                ++left_out[s];
            }
        if (!marked) kept.push_back(read.records[static_cast<std::size_t>(k)]);
    }
    return kept;
}

// Gives nothing when the layout is unknown or a record was blanked, as the hash would then cover
// fill bytes. An unreadable sector that holds no record does not prevent it, and records under a
// deleted-data mark are hashed like the others.
std::optional<std::string> records_fingerprint(const diskette& d, const data_set_label& label) {
    data_set_layout layout = layout_of(d, label);
    if (!layout.known) return std::nullopt;
    data_set_records read = read_data_set_records(d, layout, *label.beginning_of_extent,
                                                  unreadable_sectors_mode::go_on);
    for (const data_set_records::record_range& range : read.damaged)
        if (range.count > 0) return std::nullopt;
    // Covers the records alone, so the unused bytes behind the records of a block have no
    // influence on the result.
    return sha256_hex(read.records);
}
