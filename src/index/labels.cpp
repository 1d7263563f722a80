// SPDX-License-Identifier: MIT
#include "index/labels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Each template is written in four lines of 32 characters: positions 1-32, 33-64, 65-96 and
// 97-128 of the label.

const char ermap_template[label_size + 1] =
    "ERMAP                           "
    "                                "
    "                                "
    "                                ";

// Position 65 (extension indicator) blank, 72 "M", 76 "1" (256-byte sectors), 80 "W".
const char vol1_template[label_size + 1] =
    "VOL1                            "
    "                                "
    "       M   1   W                "
    "                                ";

std::string data_set_name_in_field(std::string_view name) {
    std::string field(name.substr(0, data_set_identifier.width));
    field.resize(data_set_name_field_for(field.size()).width, ' ');
    return field;
}

bool label_bears_name(const std::uint8_t* label, std::string_view name) {
    const std::string field = data_set_name_in_field(name);
    return std::memcmp(label + data_set_name_field.offset, field.data(), field.size()) == 0;
}

namespace {

// Block length at 23-27, BOE 75001 at 29-33, record length code at 34, EOE (the last data
// sector) at 35-39, exchange type "H" at 44, EOD 75001 at 75-79; the number at 10-12 is blank.
const char ddr1_256[label_size + 1] =
    "DDR1 DATA               256 7500"
    "1174126    H                    "
    "          75001                 "
    "                                ";

const char ddr1_512[label_size + 1] =
    "DDR1 DATA               512 7500"
    "1274115    H                    "
    "          75001                 "
    "                                ";

const char ddr1_1024[label_size + 1] =
    "DDR1 DATA              1024 7500"
    "1374108    H                    "
    "          75001                 "
    "                                ";

}  // namespace

const char* ddr1_template(std::int16_t data_sector_size) {
    switch (data_sector_size) {
        case 256:
            return ddr1_256;
        case 512:
            return ddr1_512;
        case 1024:
            return ddr1_1024;
        default:
            return nullptr;
    }
}

char record_length_code(const disk_geometry& geometry, std::int16_t data_sector_size) {
    const track_geometry* track = data_track_of_size(*geometry.type, data_sector_size);
    return track != nullptr ? track->record_length_code : '\0';
}

namespace {

// The free label of an FM type's data sector size: the 256-byte one of 2D with the block
// length, the record length code, the last data sector and the end of the data area of the
// type.
struct fm_free_labels {
    char text[2][3][label_size + 1] = {};
    fm_free_labels() {
        for (std::size_t t = 0; t < 2; ++t) {
            const diskette_type& type = diskette_types[t];
            for (std::size_t k = 0; k < type.data_tracks.size(); ++k) {
                const track_geometry& track = type.data_tracks[k];
                char* label = text[t][k];
                std::memcpy(label, ddr1_256, label_size + 1);
                auto put = [&](label_field f, long value) {
                    char digits[24];
                    std::snprintf(digits, sizeof digits, "%*ld", static_cast<int>(f.width), value);
                    std::memcpy(label + f.offset, digits, f.width);
                };
                put(block_length_field, track.sector_size);
                put(beginning_of_extent_field, end_of_data_area_of(type));
                label[physical_record_length_code.offset] = track.record_length_code;
                put(end_of_extent_field, last_data_sector(type, track.sectors_per_track));
                put(end_of_data_field, end_of_data_area_of(type));
            }
        }
    }
};

}  // namespace

const char* free_label_template(const disk_geometry& geometry, std::int16_t data_sector_size) {
    const diskette_type& type = *geometry.type;
    if (type.kind == diskette_kind::two_d) return ddr1_template(data_sector_size);
    static const fm_free_labels labels;
    std::size_t t = type.kind == diskette_kind::one ? 0 : 1;
    for (std::size_t k = 0; k < type.data_tracks.size(); ++k)
        if (type.data_tracks[k].sector_size == data_sector_size) return labels.text[t][k];
    return nullptr;
}

int free_label_number_at(const disk_address& position, int half) {
    if (position.cylinder == 0 && position.head == 0) return position.sector;
    return 2 * image_slot_number(position) - 25 + half;
}

namespace {

// The digits of a free label's number: two up to 99, three from 100 on.
std::string number_digits(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return digits;
}

}  // namespace

std::string free_label_name(int number) {
    return "DATA" + number_digits(number);
}

void fill_free_label(const disk_geometry& geometry, std::uint8_t* label,
                     std::int16_t data_sector_size, int number) {
    std::memcpy(label, free_label_template(geometry, data_sector_size), label_size);
    std::string digits = number_digits(number);
    std::memcpy(label + free_label_number.offset, digits.data(),
                std::min(digits.size(), free_label_number.width));
}
