// SPDX-License-Identifier: MIT
// What the labels of a diskette say, read for people and scripts: the data set labels in label
// order, their fields as numbers, and the records a data set holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_address.h"
#include "index/label_area.h"

// One data set label place of the label area.
struct label_place {
    disk_address sector;                  // the label sector
    int half = 0;                         // 0: bytes 0-127, 1: bytes 128-255
    const std::uint8_t* label = nullptr;  // its 128 bytes in the PC code
};

// The label places of an index image (256-byte slots, PC code) in label order
// (for_each_label).
std::vector<label_place> label_places(const disk_geometry& geometry,
                                      const std::vector<std::uint8_t>& index_image,
                                      int extension_cylinders);

// "00101/1": the label sector's CCHSS and the half of the sector (0 or 1).
std::string label_place_text(const label_place& place);

// The fields of a data set label. Numbers are empty when the field holds no number.
struct data_set_label {
    std::string identifier;  // positions 6-22 as they stand
    std::string name;        // the identifier less its trailing blanks
    std::optional<std::int32_t> beginning_of_extent, end_of_extent, end_of_data;
    std::string beginning_of_extent_text, end_of_extent_text, end_of_data_text;
    std::optional<int> block_length, record_length, offset_to_next_record;
    std::string block_length_text, record_length_text, offset_to_next_record_text;
    char record_attribute = ' ';
    char physical_record_length_code = ' ';
    std::string creation_date_text;  // YYMMDD as it stands
    std::string label_identifier;    // "HDR1" / "DDR1"
    char bypass_indicator = ' ', data_set_security = ' ', write_protect = ' ';
    char exchange_type = ' ';
    char multivolume_indicator = ' ';  // 'C' continued on another volume, 'L' the last volume
    std::optional<int> volume_sequence_number;
    std::string volume_sequence_number_text;
    std::string expiration_date_text;  // YYMMDD as it stands
    char verify_mark = ' ', data_set_organization = ' ';
};

data_set_label read_data_set_label(const std::uint8_t* label);

// A field of a label that is set, for list: its key, its words and its text.
struct set_label_field {
    std::string key;    // the JSON key: the table's, or "positions A-B"
    std::string title;  // for people
    std::string text;
};
// The fields of the table that are not blank, in the table's order; then every run of
// positions up to `reserved_up_to` that no field names and that holds other bytes than blanks
// (and, where `nul_is_blank`, bytes 0), as "positions A-B".
std::vector<set_label_field> set_label_fields(const std::uint8_t* label,
                                              std::span<const named_label_field> table,
                                              std::size_t reserved_up_to, bool nul_is_blank);

// Whether the data set is one part of a data set that goes on over several volumes: its
// multivolume indicator says continued, or last with a volume sequence number above 1.
bool is_volume_part(const data_set_label& label);

// "00008/0 FOO": a data set for people, by its label place and name.
std::string data_set_who(const label_place& place, const data_set_label& label);

// The five digits of a position, as labels write it.
std::string five_digits(std::int32_t cchss);

// A label number: optional leading blanks, then only digits (at least one).
std::optional<std::int32_t> label_number(const std::uint8_t* field, std::size_t width);

// "YYYY-MM-DD" of a YYMMDD creation or expiration date (years 70-99 are 1970-1999, 00-69
// 2000-2069), empty when it is no valid date.
std::optional<std::string> creation_date_iso(const std::string& yymmdd);

// The sector size that a physical record length code names ("1" 256, "2" 512, "3" 1024).
std::optional<int> sector_size_of_code(const disk_geometry& geometry, char code);

// Positions of the data area under the current geometry.
// True for a sector of a data cylinder: cylinder first_data_cylinder to 74, head 0 or 1,
// sector 1 to the sectors per track.
bool is_data_position(const disk_geometry& geometry, std::int32_t cchss, int first_data_cylinder);
// Sectors from `from` up to `to` (not counting `to`), stepping by the geometry; empty when
// `to` is never reached inside the diskette.
std::optional<std::int32_t> sector_distance(const disk_geometry& geometry, std::int32_t from,
                                            std::int32_t to);

// An active label whose extent is damaged (check_extent, index/label_area.h), and what is wrong.
struct damaged_label {
    label_place place;
    extent_check check;
};
std::optional<damaged_label> damaged_label_at(const disk_geometry& geometry,
                                              const label_place& place, int extension_cylinders);
// The first in label order: the one at which hostdisk stops.
std::optional<damaged_label> first_damaged_label(const disk_geometry& geometry,
                                                 const std::vector<label_place>& places,
                                                 int extension_cylinders);
// "label 00011/0 (STOCK) is damaged: its end of extent 01000 lies before its beginning 01007":
// the one wording of list, check and put.
std::string damaged_label_text(const disk_geometry& geometry, const damaged_label& damaged,
                               int extension_cylinders);

// The first free sector behind the highest active extent, as hostdisk allocates it;
// data_area_end(d.of_run->geometry) when there is none (the data area is full, an active label is
// damaged, or the highest end of extent is no sector of the diskette).
std::int32_t free_data_start(const disk_geometry& geometry, const std::vector<label_place>& places,
                             int extension_cylinders);

// How the records of a data set lie in its sectors, derived from the label.
struct data_set_layout {
    bool known = false;     // the label's figures describe records at all
    int record_length = 0;  // bytes per record
    int block_length = 0;   // bytes of records per block
    int records_per_block = 0;
    int sectors_per_block = 0;  // a block begins on a sector and takes whole sectors
    std::int32_t sectors = 0;   // from the beginning of extent to the end of data
    std::int32_t blocks = 0;
    std::int32_t records = 0;  // held by the data set
    bool exact = true;
    std::string note;  // how the count was made when it cannot be exact
};

// sectors: the sectors from the beginning of extent to the end of data, when known.
data_set_layout derive_layout(const data_set_label& label, int sector_size,
                              std::optional<std::int32_t> sectors);
