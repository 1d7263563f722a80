// SPDX-License-Identifier: MIT
#include "index/volume_check.h"

#include "base/program_end.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "index/labels.h"

namespace {

// Does not return, so the checks below can go on to use a track pointer or a digit without an else
// branch.
[[noreturn]] void refuse(end_reason reason) {
    end_program({1, reason, 0, vol1_sector});
}

// Position 76: the physical record length code of the data sectors; "0" is taken as "3".
std::int16_t data_sector_size_of(std::uint8_t code) {
    // "0" is looked up as "3", so both give the same sector size.
    const track_geometry* track = data_track_of_code(static_cast<char>(code == '0' ? '3' : code));
    if (track == nullptr) refuse(end_reason::bad_volume_label);
    return track->sector_size;
}

// Position 65: blank for none, else "0" to "3"; extensions only with 256-byte sectors.
std::int16_t extension_cylinders_of(std::uint8_t indicator, std::int16_t sector_size) {
    if (indicator == ' ') return 0;
    // The subtraction is done in int, so a character below "0" goes negative: "/" gives -1, "2"
    // gives 2, and "A" gives 17, which is refused as too many.
    int v = indicator - '0';
    if (v < 0) refuse(end_reason::bad_extension_indicator);
    if (v > 3) refuse(end_reason::too_many_extensions);
    // An explicit "0" passes with any sector size, just as a blank does.
    if (v != 0 && sector_size != extension_sector_size)
        refuse(end_reason::extension_on_other_sector_size);
    return static_cast<std::int16_t>(v);
}

}  // namespace

disk_geometry check_volume_label_text(const std::uint8_t* label, std::int16_t& sector_size,
                                      std::int16_t& extension_cylinders) {
    // The size must be known first, because the extension check depends on it.
    sector_size = data_sector_size_of(label[vol1_record_length_code.offset]);
    extension_cylinders =
        extension_cylinders_of(label[vol1_extension_indicator.offset], sector_size);
    return geometry_of_sector_size(sector_size);
}

disk_geometry check_volume_label_of_type(const diskette_type& type, const std::uint8_t* label,
                                         std::int16_t& sector_size,
                                         std::int16_t& extension_cylinders) {
    if (type.kind == diskette_kind::two_d)
        return check_volume_label_text(label, sector_size, extension_cylinders);
    // The code is looked up among this type's own tracks as it stands, without the 2D reading of
    // "0" as "3".
    const track_geometry* track =
        data_track_of_code(type, static_cast<char>(label[vol1_record_length_code.offset]));
    if (track == nullptr) refuse(end_reason::bad_volume_label);
    sector_size = track->sector_size;
    std::uint8_t indicator = label[vol1_extension_indicator.offset];
    // No digit is worked out here: anything but a blank or "0" ends the program with this one
    // reason.
    if (indicator != ' ' && indicator != '0') refuse(end_reason::extension_on_other_sector_size);
    extension_cylinders = 0;
    return geometry_of(type, sector_size);
}

disk_geometry check_volume_label(floppy_drives& drives, std::int16_t drive,
                                 std::int16_t& sector_size, std::int16_t& extension_cylinders) {
    const disk_geometry two_d;  // cylinder 0 is the same whatever the data sector size
    disk_address position = address_at(two_d, vol1_sector);  // 00007
    std::uint8_t label[label_size];
    read_sector(drives, two_d, drive, position, label);
    // Must come before the check, which compares with PC code characters: an EBCDIC blank is 0x40
    // and would not match ' '.
    labels_to_pc(label, label_size);
    return check_volume_label_text(label, sector_size, extension_cylinders);
}
