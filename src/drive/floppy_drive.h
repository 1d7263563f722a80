// SPDX-License-Identifier: MIT
// The parts of the virtual floppy drive (floppy.h) and what they share: the state of a drive
// and the functions each part gives the others. For the drive's own files only:
//   floppy_lookup.cpp  the drive's lookup and status: the diskette found at the first
//                      operation, the tracks and sectors looked up by their ID
//   floppy_writes.cpp  write gathering with its put-back, the rewrite, the group commit
//   image_guard.cpp    the image guard: noticing an image changed under the run
//   floppy.cpp         the transfers, the flush and the release, which use the three
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "drive/floppy.h"
#include "host/host_file.h"
#include "image/image_formats.h"
#include "image/sector_table.h"

namespace floppy_internal {

constexpr int cylinders = diskette_cylinders;
constexpr int heads = diskette_heads;
constexpr std::uint16_t drive_data_rate = 500;
constexpr std::size_t largest_image = 16u << 20;  // far above any 1 MB diskette image

enum class drive_condition { unknown, no_drive, no_diskette, ready };

// A stretch of the file's bytes, [begin, end).
struct stretch {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct floppy_drive {
    drive_condition condition = drive_condition::unknown;
    host_file file;
    std::string bound_path;  // as the drive letter names it
    std::string path;        // the file itself (links resolved), for writing it anew
    dev_t held_device = 0;   // the file that the run holds: its device and inode
    ino_t held_inode = 0;
    // Its change time right after the run's last write of it. No program can set a change
    // time back: a file whose time is still this one was changed by nobody since.
    timespec last_change{};
    bool lost = false;  // the file was changed under the run: never written again
    // The diskette lives in bytes alone (floppy_keep_in_memory): the file was opened for
    // reading only and is never written.
    bool in_memory = false;
    // An IMD that keeps sectors as one byte may have to be written anew, which would split
    // a file of more than one hard link: such a diskette is not written at all.
    bool links_forbid_rewrite = false;
    bool links_reported = false;
    mode_t file_mode = 0644;
    const image_format* format = nullptr;
    // The file's bytes as the run sees them: what was read, with every write since, the
    // gathered ones included; the sectors point into them.
    file_bytes bytes;
    sector_table table;
    bool read_only = false;  // write-protected, not writable, or damaged
    bool dirty = false;      // written since the last flush
    // Writes that continue one another in the file (the sectors of a data set, one after the
    // other) are gathered and go to the file as one write: at the flush, before a write that
    // does not continue them, or when they reach largest_gathering bytes. A write that
    // continues nothing goes to the file at once (a label after the flush of its data).
    // gathered: the stretch of bytes not in the file yet; before: what the file holds there
    // (its first before_kept bytes; the room behind them stays from write to write), put back
    // when the write fails.
    stretch gathered;
    std::unique_ptr<std::uint8_t[]> before;  // not cleared: only what is kept is looked at
    std::size_t before_room = 0;
    std::size_t before_kept = 0;
    std::size_t last_end = 0;  // where the last write ended in the file; 0 none
    // Group commit. A flush barrier after data sets' data need not sync at once: it may be
    // passed (deferred), and until the next sync every write into the label area is held
    // back, in the bytes but not in the file, as one stretch (held, with what the file holds
    // there in held_before). The sync that ends the group writes the data, syncs, then writes
    // the held stretch with one write and syncs again: a label reaches the file only after
    // the data it describes is durable, and the labels of a group all at once or none. Writes
    // outside the label area go to the file as before; nothing the durable labels point to is
    // among them.
    bool deferred = false;
    bool epoch_writes = false;  // since the last barrier: any write
    bool epoch_data = false;    // and one outside the label area
    stretch held;
    std::vector<std::uint8_t> held_before;
    int label_cylinders = 1;  // cylinders 0 .. label_cylinders - 1: VOL1's extension count
    timespec last_sync{};     // CLOCK_MONOTONIC, looked at at barriers only
    // track_at[cylinder * 2 + head]: index into table.tracks, -1 none, -2 more than one
    std::array<int, cylinders * heads> track_at{};
    // in_order[cylinder * 2 + head]: the track's sectors are R = 1, 2, 3, ... with one ID
    // field otherwise (as formatted), so that sector R is the R-th (known once it is indexed)
    std::array<bool, cylinders * heads> in_order{};
    // The mode set: the sectors the next transfers look for.
    bool mode_valid = false;
    std::uint8_t size_code = 0;
    recording mode = recording::mfm;
    std::uint8_t sectors_per_track = 0;
    // Room of one write, kept from call to call: its sectors and its stretches of the file.
    std::vector<std::uint32_t> targets;
    std::vector<stretch> stretches;
};

// The drives of one run (floppy_drives), and what is kept for each from one diskette to the
// next.
struct drive_set {
    std::array<floppy_drive, 16> drives;
    // The drives that refused a write for the hard links of their image since they last looked
    // for a diskette: kept when the drives are released, so that a front end can say why after
    // a stop.
    std::array<bool, 16> refused_for_links{};
    // The drives whose next diskette stays in memory (floppy_keep_in_memory).
    std::array<bool, 16> kept_in_memory{};
};
// Of every run of the process (floppy_counters_now).
extern floppy_counters counters;

// The lookup and status (floppy_lookup.cpp).

// The drive as the first operation of the run finds it; later operations see the same.
floppy_drive* drive_state(drive_set& set, int drive);
// 0 when the drive holds a readable diskette; otherwise the status of a transfer.
std::uint16_t transfer_unavailable(floppy_drive* d);
// The table of the sectors as the bytes hold them now (the label area indexed, every other
// track when first looked at); false when the format cannot read them.
bool index_bytes(floppy_drive& d);
// Where each track lies, after the table changed.
void index_tracks(floppy_drive& d);
// Every track's sectors, for a caller that needs the whole diskette.
void index_every_track(floppy_drive& d);
// The label area as the volume label in the bytes tells it (label_cylinders).
void read_label_cylinders(floppy_drive& d);
// The one sector with this ID and recording on the addressed track, with a data field of its
// size; -1 when there is none, or more than one.
long find_recorded_sector(floppy_drive& d, std::uint8_t size_code, recording mode, int cylinder,
                          int head, int record);
// The same for the mode set; -1 without a valid one.
long find_sector(floppy_drive& d, int cylinder, int head, int record);
// The next position of a multi-sector transfer.
void step(const floppy_drive& d, int& cylinder, int& head, int& record);
// The sectors that a transfer of count sectors from the position reaches, into d.targets;
// false when one of them cannot be found.
bool find_sectors(floppy_drive& d, int cylinder, int head, int record, int count);

// Write gathering with its put-back, the rewrite and the group commit (floppy_writes.cpp).

// The stretches of the file that the write of the targets from buffer changes, into
// d.stretches; false when a sector cannot be written in place.
bool stretches_of(floppy_drive& d, const std::uint8_t* buffer);
// Puts the gathered stretch into the file; on a failure the sectors get back what the file
// holds. looked: the caller has just found the path still naming the held file.
bool write_gathered(floppy_drive& d, bool looked = false);
// The whole image written anew with the write of the targets from buffer in it.
std::uint16_t write_anew(floppy_drive& d, const std::uint8_t* buffer);
// The write of the targets from buffer in place, gathered when it continues the last one.
std::uint16_t write_in_place(floppy_drive& d, const std::uint8_t* buffer);
// One sector that continues the gathered stretch; nullopt, with nothing done, for any other.
std::optional<std::uint16_t> write_continuing_sector(floppy_drive& d, int cylinder, int head,
                                                     int record, const std::uint8_t* buffer);
// Whether the stretch meets what a deferred barrier holds back.
bool meets_held(const floppy_drive& d, const stretch& s);
// A write that a deferred barrier holds back (into the bytes only).
std::uint16_t hold_back(floppy_drive& d, const std::uint8_t* buffer);
// Makes everything written so far durable; false, with the bytes as the file holds them, when
// that fails.
bool commit(floppy_drive& d, bool looked);
// Whether the group has waited long enough for a sync.
bool sync_is_due(const floppy_drive& d);

// The image guard (image_guard.cpp).

// The file that the run holds from now on: its identity and its change time (st: all it
// tells).
bool hold_file(floppy_drive& d, struct stat& st);
// Whether the held file is still as the run left it (and, at_barrier, its path still names it);
// when not, the drive never writes again.
bool still_the_held_file(floppy_drive& d, bool at_barrier);
// After a write of the run's own (or its failure): the change time it left is the one to
// expect.
void note_own_change(floppy_drive& d);

}  // namespace floppy_internal
