// SPDX-License-Identifier: MIT
#include "disk/sector_io.h"

#include <algorithm>

#include "base/code_pages.h"
#include "base/settings.h"
#include "drive/bios.h"
#include "drive/disk_error.h"

namespace {

// The recording parameters of a position: cylinder 0 by its head, the others by the
// position's size code (1, 2, or anything else as the 1024-byte track with that code).
struct recording_parameters {
    bool fm;
    // The code handed to the drive, taken from the position outside cylinder 0. It need not be the
    // code of the track that gave the two sizes below.
    std::uint8_t size_code;
    std::uint8_t sectors_per_track;
    std::uint16_t bytes_per_sector;
};

recording_parameters parameters_of(const track_geometry& track, std::int16_t size_code, bool fm) {
    return {fm, static_cast<std::uint8_t>(size_code),
            static_cast<std::uint8_t>(track.sectors_per_track),
            static_cast<std::uint16_t>(track.sector_size)};
}

// Cylinder 0 ignores the position's size code and uses that of its index track. Head 0 has one
// layout for every diskette type, while head 1 depends on the type. geometry.type is dereferenced
// unchecked, so it must be set.
recording_parameters parameters_of(const disk_geometry& geometry, const disk_address& position) {
    const diskette_type& type = *geometry.type;
    bool fm = is_fm_position(geometry, position);
    if (position.cylinder == 0) {
        const track_geometry& track = position.head == 0 ? index_head_0_track : type.index_head_1;
        return parameters_of(track, track.size_code, fm);
    }
    if (type.data_fm) {
        for (const track_geometry& t : type.data_tracks)
            if (t.size_code == position.size_code) return parameters_of(t, position.size_code, fm);
        // No FM track has this code: the sizes come from the type's last data track, but the
        // position's own code still goes to the drive.
        return parameters_of(type.data_tracks.back(), position.size_code, fm);
    }
    const track_geometry* track = data_track_of_size_code(position.size_code);
    return parameters_of(track != nullptr ? *track : largest_data_track, position.size_code, fm);
}

// Sets bit 5 on the drive number, so drive 0 becomes 20h and drive 1 becomes 21h.
std::uint8_t device_code_of(std::int16_t drive) {
    return static_cast<std::uint8_t>(drive | 0x20);
}

std::uint16_t set_mode_unreported(floppy_drives& drives, std::uint8_t device_code,
                                  const recording_parameters& p) {
    // FM: 80h with the size code (80h: 128 bytes); MFM: the size code alone.
    auto mode = static_cast<std::uint8_t>(p.fm ? 0x80 | p.size_code : p.size_code);
    // The last argument holds 02h in its high byte and the sectors per track in its low byte, so
    // 26 sectors give 021Ah. The count is a single byte and cannot carry into the 02h.
    return bios_disk_set_mode(drives, device_code, mode,
                              static_cast<std::uint16_t>(0x0200 + p.sectors_per_track));
}

// The mode set before a transfer; its failure is reported here.
std::uint16_t set_mode_for(floppy_drives& drives, std::uint8_t device_code,
                           const recording_parameters& p, std::int32_t cchss) {
    std::uint16_t status = set_mode_unreported(drives, device_code, p);
    if (status != 0) report_disk_error(status, cchss);
    return status;
}

// Works in place, each byte serving as the index of its replacement. A length of zero or less
// changes nothing.
void translate(std::uint8_t* buffer, std::int32_t length, const byte_table& table) {
    for (std::int32_t i = 0; i < length; ++i) buffer[i] = table[buffer[i]];
}

}  // namespace

std::uint16_t write_sectors(floppy_drives& drives, const disk_geometry& geometry,
                            std::int16_t drive, const disk_address& position,
                            const std::uint8_t* buffer, std::int16_t count) {
    recording_parameters p = parameters_of(geometry, position);
    std::uint8_t device_code = device_code_of(drive);
    // A failed mode set has already been reported, so it returns before the transfer and is not
    // reported twice.
    if (std::uint16_t status = set_mode_for(drives, device_code, p, position.cchss)) return status;
    std::uint16_t out = 0;
    std::uint16_t status = bios_disk_write(
        drives, device_code, static_cast<std::uint16_t>(position.cylinder),
        static_cast<std::uint8_t>(position.head), static_cast<std::uint8_t>(position.sector),
        static_cast<std::uint16_t>(count), buffer, out);
    // The address reported is that of the first sector, even when count covers several.
    if (status != 0) report_disk_error(status, position.cchss);
    return status;
}

std::uint16_t read_sector_status(floppy_drives& drives, const disk_geometry& geometry,
                                 std::int16_t drive, const disk_address& position,
                                 std::uint8_t* destination) {
    recording_parameters p = parameters_of(geometry, position);
    std::uint8_t device_code = device_code_of(drive);
    // On this return the destination is left untouched, unlike after a failed read.
    if (std::uint16_t status = set_mode_unreported(drives, device_code, p)) return status;
    std::uint8_t transfer_buffer[largest_data_track.sector_size] = {};
    std::uint16_t out = 0;
    std::uint16_t status =
        bios_disk_read(drives, device_code, static_cast<std::uint16_t>(position.cylinder),
                       static_cast<std::uint8_t>(position.head),
                       static_cast<std::uint8_t>(position.sector), 1, transfer_buffer, out);
    // The copy is made whatever the status. The buffer starts zeroed, so after a failed read the
    // destination gets zeros wherever the drive delivered nothing. The destination needs room for
    // bytes_per_sector bytes.
    std::copy(transfer_buffer, transfer_buffer + p.bytes_per_sector, destination);
    return status;
}

std::uint16_t read_sector(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                          const disk_address& position, std::uint8_t* destination) {
    std::uint16_t status = read_sector_status(drives, geometry, drive, position, destination);
    if (status != 0) report_disk_error(status, position.cchss);
    return status;
}

const diskette_type& recorded_diskette_type(floppy_drives& drives, std::int16_t drive) {
    constexpr std::uint8_t absent = 0x01 | 0x08;  // not ready, record not found
    const diskette_type* found = &diskette_2d;
    std::uint8_t sector[largest_data_track.sector_size];
    auto present = [&](const diskette_type& type, int size, std::int32_t cchss) {
        disk_geometry geometry = geometry_of(type, static_cast<std::int16_t>(size));
        std::uint16_t status =
            read_sector_status(drives, geometry, drive, address_at(geometry, cchss), sector);
        // With bit 15 set, only the two absent bits count: 8010h still means the sector is there,
        // 8008h that it is not. Without bit 15, any status but 0 means absent.
        return (status & 0x8000) == 0 ? status == 0 : (status & absent) == 0;
    };
    const diskette_type& one = diskette_types[0];
    for (const track_geometry& track : one.data_tracks) {
        // Cylinder 1 is probed because head 0 of cylinder 0 has the same parameters for every type
        // and could not tell them apart. The first size that answers decides, and head 1 is then
        // tried at that size only.
        if (!present(one, track.sector_size, cchss_of(1, 0, 1))) continue;
        found = present(diskette_types[1], track.sector_size, cchss_of(1, 1, 1))
                    ? &diskette_types[1]
                    : &one;
        break;
    }
    return *found;
}

void flush_sectors(floppy_drives& drives, std::int16_t drive) {
    // A flush concerns the whole drive, so its failure is reported without a sector address.
    std::uint16_t status = bios_disk_flush(drives, device_code_of(drive));
    if (status != 0) report_disk_error(status);
}

// The buffer is overwritten, so each label sector must pass through once only: a second pass would
// translate bytes already in the PC code.
void labels_to_pc(std::uint8_t* buffer, std::int32_t length, std::int16_t code_page) {
    translate(buffer, length, *code_page_info_of(code_page).to_pc);
}

void labels_to_ebcdic(std::uint8_t* buffer, std::int32_t length, std::int16_t code_page) {
    translate(buffer, length, *code_page_info_of(code_page).to_ebcdic);
}
