// SPDX-License-Identifier: MIT
#include "drive/floppy.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "console/messages.h"
#include "drive/disk_status.h"
#include "drive/floppy_drive.h"
#include "image/sector_table.h"

// The drive's parts: the lookup and status in floppy_lookup.cpp, write gathering with its
// put-back in floppy_writes.cpp, the image guard in image_guard.cpp (floppy_drive.h).
//
// When the drive answers each status (the values in disk_status.h). The message is what the
// disk error reporting prints for the status.
//
//   status  operation       when                                              message
//   0000h   all             done                                              -
//   0002h   all             the letter is not bound to an image file          drive number wrong
//                           (unbound, or a directory), or the device code
//                           is not 20h-2Fh
//   0001h   mode set        no diskette: the bound file does not exist or     not ready
//   8001h   transfer, flush cannot be opened, is not a D88, IMD, HFE or raw
//                           sector image the drive can read, or another run
//                           holds it locked
//   8002h   write           the image is marked write-protected (D88), the    write-protected
//                           file cannot be opened for writing, or the image
//                           is damaged (nothing is written to a file that
//                           could not be understood whole), or it is an IMD
//                           that keeps sectors as one byte and the file has
//                           more than one hard link (writing it anew would
//                           split them; a line says so); nothing written
//   8004h   read            the sector has a deleted-data mark; its bytes     (accepted)
//                           are delivered
//   8008h   read, write     no sector with that ID (C H R, and N of the mode  record not found
//                           set) in that recording on the track; two such
//                           sectors; an ID without a data field or with one
//                           of another size; cylinder above 76, head above
//                           1; no valid mode set. A write writes nothing
//   8010h   read            the sector has a data error; bytes delivered      CRC error
//   8014h   read            deleted mark and data error together              both messages
//   8020h   write, flush    the host file system failed (read or write        data lost
//                           error, short write, disk full, a new copy of the
//                           file that could not be completed); what the image
//                           held before the call stays as it was. Also when
//                           the file was changed under the run (its change
//                           time is not the one of the run's own last write:
//                           another program wrote it, also through a shared
//                           mapping or with its times put back, cut it,
//                           touched it, changed its mode or links, or its
//                           path names another file; a link or directory on
//                           the way that changed is found at the flush):
//                           from then on nothing more is written to either
//                           file

using namespace disk_status;
using namespace floppy_internal;

std::uint16_t floppy_set_mode(floppy_drives& drives, int drive, std::uint8_t mode,
                              std::uint16_t geometry) {
    floppy_drive* d = drive_state(drives.set(), drive);
    if (d == nullptr || d->condition == drive_condition::no_drive) return no_such_drive;
    if (d->condition != drive_condition::ready) return mode_not_ready;
    // 80h to 83h: FM with the size code in the low bits (80h: 128 bytes); 1 to 3: MFM.
    bool fm = (mode & 0x80) != 0;
    d->mode_valid = fm ? (mode & 0x7F) <= 3 : mode >= 1 && mode <= 3;
    d->size_code = static_cast<std::uint8_t>(mode & 0x7F);
    d->mode = fm ? recording::fm : recording::mfm;
    d->sectors_per_track = static_cast<std::uint8_t>(geometry & 0xFF);
    return done;
}

std::uint16_t floppy_read(floppy_drives& drives, int drive, std::uint16_t cylinder,
                          std::uint8_t head, std::uint8_t sector, std::uint16_t count,
                          std::uint8_t* buffer) {
    floppy_drive* d = drive_state(drives.set(), drive);
    if (std::uint16_t status = transfer_unavailable(d)) return status;
    int c = cylinder, h = head, r = sector;
    std::uint8_t detail = 0;
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        long found = find_sector(*d, c, h, r);
        if (found < 0) return transfer | detail | record_not_found;
        const sector_entry& s = d->table.sectors[static_cast<std::size_t>(found)];
        copy_sector_data(data_bytes(d->bytes, d->table), s, buffer + offset);
        offset += s.data_length;
        detail |= (s.deleted ? deleted_mark : 0) | (s.data_error ? crc_error : 0);
        step(*d, c, h, r);
    }
    return detail == 0 ? done : transfer | detail;
}

std::span<const std::uint8_t> floppy_sector_view(floppy_drives& drives, int drive,
                                                 std::uint8_t size_code, std::uint16_t cylinder,
                                                 std::uint8_t head, std::uint8_t sector,
                                                 recording mode) {
    floppy_drive* d = drive_state(drives.set(), drive);
    if (transfer_unavailable(d) != 0 || size_code > 3 || (mode == recording::mfm && size_code < 1))
        return {};
    long found = find_recorded_sector(*d, size_code, mode, cylinder, head, sector);
    if (found < 0) return {};
    const sector_entry& s = d->table.sectors[static_cast<std::size_t>(found)];
    if (s.deleted || s.data_error) return {};
    return stored_data(data_bytes(d->bytes, d->table), s);  // empty for one kept as its fill
}

std::uint16_t floppy_write(floppy_drives& drives, int drive, std::uint16_t cylinder,
                           std::uint8_t head, std::uint8_t sector, std::uint16_t count,
                           const std::uint8_t* buffer) {
    floppy_drive* d = drive_state(drives.set(), drive);
    if (std::uint16_t status = transfer_unavailable(d)) return status;
    if (d->lost) return transfer | data_lost;
    if (d->read_only) return transfer | write_protected;
    if (d->links_forbid_rewrite) {
        d->links_reported = true;
        drives.set().refused_for_links[static_cast<std::size_t>(drive)] = true;
        return transfer | write_protected;
    }
    // A write that begins in the label area is held back as a whole while a barrier is
    // deferred; the cylinders only grow from there.
    bool label_area = cylinder < d->label_cylinders;
    bool held = d->deferred && label_area;
    if (count == 1 && !held) {
        if (std::optional<std::uint16_t> status =
                write_continuing_sector(*d, cylinder, head, sector, buffer)) {
            d->epoch_writes = true;
            d->epoch_data = d->epoch_data || !label_area;
            return *status;
        }
    }
    if (!find_sectors(*d, cylinder, head, sector, count)) return transfer | record_not_found;
    if (d->targets.empty()) return done;
    d->epoch_writes = true;
    d->epoch_data = d->epoch_data || !label_area;
    if (!stretches_of(*d, buffer)) return write_anew(*d, buffer);
    held =
        held || (d->deferred && std::any_of(d->stretches.begin(), d->stretches.end(),
                                            [&](const stretch& s) { return meets_held(*d, s); }));
    std::uint16_t status = held ? hold_back(*d, buffer) : write_in_place(*d, buffer);
    if (cylinder == 0 && status == done) read_label_cylinders(*d);
    return status;
}

void floppy_keep_in_memory(floppy_drives& drives, int drive, bool in_memory) {
    std::array<bool, 16>& kept = drives.set().kept_in_memory;
    if (drive >= 0 && drive < static_cast<int>(kept.size()))
        kept[static_cast<std::size_t>(drive)] = in_memory;
}

bool floppy_refused_for_links(floppy_drives& drives, int drive) {
    const std::array<bool, 16>& refused = drives.set().refused_for_links;
    return drive >= 0 && drive < static_cast<int>(refused.size()) &&
           refused[static_cast<std::size_t>(drive)];
}

std::uint16_t floppy_flush(floppy_drives& drives, int drive) {
    floppy_drive* d = drive_state(drives.set(), drive);
    if (std::uint16_t status = transfer_unavailable(d)) return status;
    if (!still_the_held_file(*d, true)) return transfer | data_lost;
    if (!d->dirty || !d->epoch_writes) return done;
    // What follows a flush continues nothing: the label written right after it must be in the
    // file when its write returns (or be held), even when it lies next to the label before.
    d->last_end = 0;
    bool data = d->epoch_data;
    d->epoch_writes = false;
    d->epoch_data = false;
    // A barrier after data may wait for the group's sync. One after label writes alone (the
    // steps of the logical format, the end of the run) makes everything durable now.
    if (data && !sync_is_due(*d)) {
        // The data goes to the file now, so that a failure of a later write puts back nothing
        // that a held label describes.
        if (!write_gathered(*d, true)) return transfer | data_lost;
        d->deferred = true;
        return done;
    }
    if (!commit(*d, true) || !still_the_held_file(*d, false)) return transfer | data_lost;
    return done;
}

bool floppy_release(floppy_drives& drives, int drive) {
    std::array<floppy_drive, 16>& all = drives.set().drives;
    if (drive < 0 || drive >= static_cast<int>(all.size())) return true;
    floppy_drive& d = all[static_cast<std::size_t>(drive)];
    bool durable = true;
    // A file found changed under the run was answered with a disk error already.
    if (d.file.is_open() && d.dirty && !d.lost)
        durable = still_the_held_file(d, true) && commit(d, true) && still_the_held_file(d, true);
    d = floppy_drive{};
    return durable;
}

bool floppy_release_all(floppy_drives& drives) {
    bool all_durable = true;
    for (int drive = 0; drive < static_cast<int>(drives.set().drives.size()); ++drive)
        all_durable = floppy_release(drives, drive) && all_durable;
    return all_durable;
}

floppy_drives::floppy_drives() : set_(std::make_unique<floppy_internal::drive_set>()) {}
floppy_drives::~floppy_drives() = default;
floppy_drives::floppy_drives(floppy_drives&&) noexcept = default;
floppy_drives& floppy_drives::operator=(floppy_drives&&) noexcept = default;

floppy_counters floppy_counters_now() {
    return counters;
}
