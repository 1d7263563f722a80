// SPDX-License-Identifier: MIT
// The label area of an IBM exchange diskette: where each label lives, its fields, the order
// of the data set labels, and the templates of a fresh label area.
//
// Cylinder 0 head 0: sectors 1-4 and 6 reserved, 5 ERMAP, 7 VOL1, 8-26 one data set label per
// 128-byte sector. Cylinder 0 head 1 and the label extension cylinders 1 to x: two data set
// labels per 256-byte sector (bytes 0-127 and 128-255). The data area follows, up to cylinder
// 74. Labels are EBCDIC on the diskette and PC code in memory; numbers are decimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/disk_address.h"

inline constexpr std::size_t label_size = 128;
// The positions that IBM's label layouts use; 81 to 128 are unused.
inline constexpr std::size_t used_label_positions = 80;

// A field of a 128-byte label: offset from the label's first byte (position 1 is offset 0).
struct label_field {
    std::size_t offset;
    std::size_t width;
};

// VOL1 (cylinder 0, head 0, sector 7).
inline constexpr label_field vol1_identifier{0, 4};         // "VOL1"
inline constexpr label_field vol1_volume_identifier{4, 6};  // set when initialised
inline constexpr label_field vol1_accessibility{10, 1};     // not blank: not accessible
inline constexpr label_field vol1_system_code{24, 13};      // the system that initialised it
inline constexpr label_field vol1_owner_identifier{37, 14};
inline constexpr label_field vol1_extension_indicator{64, 1};  // blank or "1".."3"
inline constexpr label_field vol1_surface_indicator{71, 1};    // " " 1, "2" 2, "M" 2D
inline constexpr label_field vol1_record_length_code{75, 1};   // " " 128, "1" 256, ... "3" 1024
inline constexpr label_field vol1_label_version{79, 1};        // "W"

// Data set labels: DDR1 free, HDR1 active.
inline constexpr label_field label_identifier{0, 4};  // "DDR1" / "HDR1"
inline constexpr label_field label_state{0, 3};       // "DDR" / "HDR" decide
inline constexpr label_field data_set_identifier{5, 17};
inline constexpr label_field data_set_name_field{5, 8};  // what hostdisk writes
inline constexpr label_field free_label_number{9, 3};    // DATA08 ... DATA390
inline constexpr label_field block_length_field{22, 5};
inline constexpr label_field record_attribute_field{27, 1};        // "B" blocked
inline constexpr label_field beginning_of_extent_field{28, 5};     // CCHSS
inline constexpr label_field physical_record_length_code{33, 1};   // "1" / "2" / "3"
inline constexpr label_field end_of_extent_field{34, 5};           // CCHSS
inline constexpr label_field bypass_indicator_field{40, 1};        // "B": bypass the data set
inline constexpr label_field data_set_security_field{41, 1};       // "S": secured
inline constexpr label_field write_protect_field{42, 1};           // "P": protected
inline constexpr label_field exchange_type_field{43, 1};           // "H" free, "E" active
inline constexpr label_field multivolume_indicator_field{44, 1};   // "C" continued, "L" last
inline constexpr label_field volume_sequence_number_field{45, 2};  // 01 ... 99
inline constexpr label_field creation_date_field{47, 6};           // YYMMDD
inline constexpr label_field record_length_field{53, 4};
inline constexpr label_field offset_to_next_record_field{57, 5};
inline constexpr label_field expiration_date_field{66, 6};        // YYMMDD
inline constexpr label_field verify_mark_field{72, 1};            // "V": verified
inline constexpr label_field data_set_organization_field{73, 1};  // blank: sequential
inline constexpr label_field end_of_data_field{74, 5};            // CCHSS

// Where a data set name of that many bytes is written and compared: a name of up to eight
// (hostdisk's own names) over positions 6-13, as hostdisk has always written and compared them;
// a longer one (put --name, rename) over the whole data set identifier, positions 6-22.
constexpr label_field data_set_name_field_for(std::size_t name_bytes) {
    return name_bytes <= data_set_name_field.width ? data_set_name_field : data_set_identifier;
}

// The name (PC code, at most 17 bytes) filled with blanks to the width of its field.
std::string data_set_name_in_field(std::string_view name);

// Whether the label (PC code) bears the name as a new data set of that name would be refused
// for it: the field of the name's width holds the name, filled with blanks.
bool label_bears_name(const std::uint8_t* label, std::string_view name);

// Every named field of a label, by its IBM name: the key that list --json gives it and the
// words that list shows it with. Positions that no row names are reserved.
struct named_label_field {
    const char* key;    // "block_length"
    const char* title;  // "block length"
    label_field field;
};
inline constexpr named_label_field vol1_fields[] = {
    {"label_identifier", "identifier", vol1_identifier},
    {"volume_identifier", "volume identifier", vol1_volume_identifier},
    {"accessibility", "accessibility", vol1_accessibility},
    {"system_code", "system code", vol1_system_code},
    {"owner_identifier", "owner", vol1_owner_identifier},
    {"label_extension_indicator", "extension indicator", vol1_extension_indicator},
    {"surface_indicator", "surface", vol1_surface_indicator},
    {"physical_record_length_code", "record length code", vol1_record_length_code},
    {"label_version", "version", vol1_label_version},
};
inline constexpr named_label_field data_set_label_fields[] = {
    {"label_identifier", "label identifier", label_identifier},
    {"identifier", "data set identifier", data_set_identifier},
    {"block_length", "block length", block_length_field},
    {"record_attribute", "record attribute", record_attribute_field},
    {"beginning_of_extent", "beginning of extent", beginning_of_extent_field},
    {"physical_record_length_code", "physical record length code", physical_record_length_code},
    {"end_of_extent", "end of extent", end_of_extent_field},
    {"bypass_indicator", "bypass", bypass_indicator_field},
    {"data_set_security", "security", data_set_security_field},
    {"write_protect", "write protect", write_protect_field},
    {"exchange_type", "exchange type", exchange_type_field},
    {"multivolume_indicator", "multivolume indicator", multivolume_indicator_field},
    {"volume_sequence_number", "volume sequence number", volume_sequence_number_field},
    {"creation_date", "created", creation_date_field},
    {"record_length", "record length", record_length_field},
    {"offset_to_next_record", "offset to next record space", offset_to_next_record_field},
    {"expiration_date", "expires", expiration_date_field},
    {"verify_mark", "verify mark", verify_mark_field},
    {"data_set_organization", "organisation", data_set_organization_field},
    {"end_of_data", "end of data", end_of_data_field},
};

inline constexpr std::int16_t ermap_sector = 5;
inline constexpr std::int16_t vol1_sector = 7;
inline constexpr std::int16_t first_label_sector = 8;

// Templates in the PC code, exactly 128 characters each (no terminator counted).
extern const char ermap_template[label_size + 1];
extern const char vol1_template[label_size + 1];
// The free label of a Diskette 2D for a data sector size of 256, 512 or 1024 (nullptr for
// any other size).
const char* ddr1_template(std::int16_t data_sector_size);
// The free label of the geometry's diskette type for one of its data sector
// sizes: on 2D ddr1_template, on the FM types the same label with the type's block length,
// record length code (a blank for 128 bytes), last data sector and end of the data area
// (74001 on Diskette 1); nullptr for a size the type does not have.
const char* free_label_template(const disk_geometry& geometry, std::int16_t data_sector_size);

// Number of data set labels with x label extension cylinders: 71 + 104 x.
constexpr int label_count(int extension_cylinders) {
    return 71 + 104 * extension_cylinders;
}

// The same on a diskette of the type: 19 on the FM types, whose labels are those of cylinder 0
// head 0 alone.
constexpr int label_count_of(const diskette_type& type, int extension_cylinders) {
    return type.labels_on_index_head_1 ? label_count(extension_cylinders) : 19;
}

// Number of label sectors with x label extension cylinders: 19 + 26 + 52 x.
constexpr int label_sector_count(int extension_cylinders) {
    return 45 + 52 * extension_cylinders;
}

// Label order: cylinder 0 head 0 sectors 8 to 26, one label each; then every sector of
// cylinder 0 head 1 and of the extension cylinders, two labels each (bytes 0-127, 128-255),
// stepping as disk_address_next does. The label area ends where cylinder x + 1 begins.
inline constexpr std::int32_t first_label_cchss = 8;  // 00008

// The physical record length code of a data sector size on the geometry's type: ' ' 128 (FM
// types), '1' 256, '2' 512, '3' 1024 (0 for any size the type does not have).
char record_length_code(const disk_geometry& geometry, std::int16_t data_sector_size);

// The number that the logical format gives the free label in half 0 or 1 of the label sector
// at the position: the sector number on cylinder 0 head 0 (DATA08 to DATA26), else 2n - 25
// (first label) and 2n - 24 (second) for the sector's slot index n (DATA27 on from 00101).
int free_label_number_at(const disk_address& position, int half);

// "DATA08" ... "DATA99", "DATA100" ... : two digits up to 99, three from 100 on.
std::string free_label_name(int number);

// A free label in the PC code: the template of the data sector size (256, 512 or 1024) with its
// number in positions 10-11 (or 10-12 from 100 on).
void fill_free_label(const disk_geometry& geometry, std::uint8_t* label,
                     std::int16_t data_sector_size, int number);
