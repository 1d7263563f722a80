// SPDX-License-Identifier: MIT
#include "drive/floppy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/diskette_geometry.h"
#include "console/console.h"
#include "console/messages.h"
#include "drive/disk_status.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "host/host_io.h"
#include "image/sector_table.h"

// When the drive answers each status (the values in disk_status.h). The message is what the
// disk error reporting prints for the status.
//
//   status  operation       when                                              message
//   0000h   all             done                                              -
//   0002h   all             the letter is not bound to an image file          drive number wrong
//                           (unbound, or a directory), or the device code
//                           is not 20h-2Fh
//   0001h   mode set        no diskette: the bound file does not exist or     not ready
//   8001h   transfer, flush cannot be opened, is not a D88 or IMD image the
//                           drive can read, or another run holds it locked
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
namespace {

using namespace disk_status;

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

std::array<floppy_drive, 16> drives;
floppy_counters counters;
// The drives that refused a write for the hard links of their image since they last looked for
// a diskette: kept when the drives are released, so that a front end can say why after a stop.
std::array<bool, 16> refused_for_links{};
// The drives whose next diskette stays in memory (floppy_keep_in_memory).
std::array<bool, 16> kept_in_memory{};

bool sectors_in_order(const sector_table& table, const track_entry& t) {
    for (std::uint32_t i = 0; i < t.count; ++i) {
        const sector_entry& first = table.sectors[t.first];
        const sector_entry& s = table.sectors[t.first + i];
        if (s.record != i + 1 || s.cylinder != first.cylinder || s.head != first.head ||
            s.size_code != first.size_code || s.mode != first.mode)
            return false;
    }
    return true;
}

void index_tracks(floppy_drive& d) {
    d.track_at.fill(-1);
    d.in_order.fill(false);
    for (std::size_t i = 0; i < d.table.tracks.size(); ++i) {
        const track_entry& t = d.table.tracks[i];
        if (t.cylinder >= cylinders || t.head >= heads) continue;
        int& slot = d.track_at[t.cylinder * heads + t.head];
        slot = slot == -1 ? static_cast<int>(i) : -2;
        d.in_order[t.cylinder * heads + t.head] = t.indexed && sectors_in_order(d.table, t);
    }
}

// The sectors of the track that the drive finds at the position (at: cylinder * 2 + head),
// read from the bytes the first time it is looked at. Two tracks at one position are never
// looked into: the drive finds no sector there.
[[gnu::noinline, gnu::cold]] void index_track_at(floppy_drive& d, std::size_t at) {
    int index = d.track_at[at];
    if (index < 0) return;
    track_entry& t = d.table.tracks[static_cast<std::size_t>(index)];
    if (t.indexed) return;
    d.format->index_track(d.bytes, d.table, static_cast<std::size_t>(index));
    d.in_order[at] = sectors_in_order(d.table, t);
}

// Every track's sectors, for a caller that needs the whole diskette.
void index_every_track(floppy_drive& d) {
    for (std::size_t i = 0; i < d.table.tracks.size(); ++i)
        if (!d.table.tracks[i].indexed) d.format->index_track(d.bytes, d.table, i);
    index_tracks(d);
}

void read_label_cylinders(floppy_drive& d);

// The table of the sectors as the bytes hold them now. Where the format can outline the file,
// only the tracks are listed, with every damage the file's structure shows; the label area
// (cylinder 0 and the extension cylinders that VOL1 names) is indexed now, every other track
// when the drive first looks at it.
bool index_bytes(floppy_drive& d) {
    d.table = sector_table{};
    bool outlined = d.format->outline != nullptr;
    bool read = outlined ? d.format->outline(d.bytes, d.table) : d.format->index(d.bytes, d.table);
    index_tracks(d);
    read_label_cylinders(d);
    if (outlined)
        for (int at = 0; at < d.label_cylinders * heads; ++at)
            index_track_at(d, static_cast<std::size_t>(at));
    return read;
}

bool same_file(const host_file& file, const std::string& path) {
    struct stat opened = {};
    struct stat named = {};
    return fstat(file.fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens and locks the bound file. Another run may just have put a new copy in its place
// (rename); the lock is then on the old one, and the file is opened again.
// A diskette kept in memory is opened for reading only; whether the file could be opened for
// writing is asked of the file system, which answers as the open would.
bool open_locked(floppy_drive& d, const std::string& path, bool& writable) {
    auto not_writable = [] { return errno == EACCES || errno == EROFS || errno == EPERM; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        writable = !d.in_memory || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
        if (!writable && !not_writable()) return false;
        int opening = (d.in_memory ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        d.file = host_file(host_io_open(path.c_str(), opening));
        if (!d.file.is_open() && !d.in_memory && not_writable()) {
            writable = false;
            d.file =
                host_file(host_io_open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        }
        struct stat st = {};
        if (!d.file.is_open() || fstat(d.file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            !host_lock(d.file))
            return false;
        d.file_mode = st.st_mode & 07777;
        if (same_file(d.file, path)) return true;
    }
    return false;
}

// (A format that outlines its tables keeps every sector in full.)
bool keeps_sectors_as_one_byte(const sector_table& table) {
    for (const sector_entry& s : table.sectors)
        if (s.stored_compressed) return true;
    return false;
}

// The file that the run holds from now on: its identity and its change time (st: all it
// tells).
bool hold_file(floppy_drive& d, struct stat& st) {
    if (fstat(d.file.fd, &st) != 0) return false;
    d.last_change = st.st_ctim;
    d.held_device = st.st_dev;
    d.held_inode = st.st_ino;
    return true;
}

bool load_diskette(floppy_drive& d, const std::string& path) {
    bool writable = false;
    if (!open_locked(d, path, writable)) return false;
    d.bound_path = path;
    if (!host_read_all(d.file, d.bytes, largest_image)) return false;
    d.format = recognise_image(d.bytes);
    if (d.format == nullptr || !index_bytes(d)) return false;
    char resolved[PATH_MAX];
    d.path = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    if (!d.in_memory) host_remove_stale_temporaries(d.path);
    struct stat st = {};
    if (!hold_file(d, st)) return false;
    d.links_forbid_rewrite = st.st_nlink > 1 && keeps_sectors_as_one_byte(d.table);
    d.read_only = d.table.write_protected || d.table.damaged || !writable;
    clock_gettime(CLOCK_MONOTONIC, &d.last_sync);
    return true;
}

// What a look at the held file or its path tells: identity, size and change time.
struct named_file {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    timespec change{};
};

// Looks at the path (one statx, or stat).
bool look_at(const std::string& path, named_file& named) {
#if defined(__linux__)
    constexpr unsigned int mask = STATX_INO | STATX_SIZE | STATX_CTIME;
    struct statx got = {};
    if (statx(AT_FDCWD, path.c_str(), 0, mask, &got) != 0 || (got.stx_mask & mask) != mask)
        return false;
    named = {makedev(got.stx_dev_major, got.stx_dev_minor),
             got.stx_ino,
             got.stx_size,
             {got.stx_ctime.tv_sec, got.stx_ctime.tv_nsec}};
#else
    struct stat got = {};
    if (stat(path.c_str(), &got) != 0 || got.st_size < 0) return false;
    named = {got.st_dev, got.st_ino, static_cast<std::uint64_t>(got.st_size), got.st_ctim};
#endif
    return true;
}

// Whether what was looked at is the held file with the size and the change time that the
// run's own last write left.
bool is_held_file_as_left(const floppy_drive& d, const named_file& named) {
    return named.device == d.held_device && named.inode == d.held_inode &&
           named.size == d.bytes.size() && named.change.tv_sec == d.last_change.tv_sec &&
           named.change.tv_nsec == d.last_change.tv_nsec;
}

// Whether the file that the run holds is still as the run left it, and at a barrier
// (at_barrier: a flush, the end, writing the file anew) also whether its bound path still
// names it. One rule from the run's first write to its end: the change time, which every
// write (also one through a shared mapping), a cut, a touch, a change of mode or of links
// moves on and no program can set back, is the one taken right after the run's own last
// write (note_own_change), and the size is the run's. Between barriers the held file itself
// is looked at (one fstat); at a barrier its path (one statx), where also a link or directory
// on the way that changed since is found. The file is looked at before each write of the
// run's own too, so that the time taken after it never takes in a change made before it.
// When not, the drive never writes again: its file may be another diskette now, or one cut
// short.
//
// Left unseen: a change made in the moment between one of the run's own writes and the look
// right after it, when the host gives both the same time (a file system with coarse times,
// FAT's two seconds say; on Linux 6.13 on, where a looked-at time makes the next change take
// a fine-grained one, only within the same clock tick); and a write through a mapping whose
// page was already written through it since the file was last made durable (no page fault,
// so no new time; on a tmpfs that never writes pages back, every write after its first).
//
// What the looks cost: a file whose time has been looked at gets a fine-grained time at its
// next write (Linux 6.13 on), so that every sync writes the inode as well (some 0.04 ms a sync
// on ext4 here). Any comparison of times at every barrier has that cost, however few the
// looks; the host's notices of writes (inotify) would spare the looks between barriers but
// give none for writes through a mapping, and the end of a watch makes the process wait for
// the kernel (0.2 ms, at times many).
bool still_the_held_file(floppy_drive& d, bool at_barrier) {
    if (d.lost || d.in_memory) return !d.lost;
    named_file named;
    if (at_barrier) {
        d.lost = !look_at(d.bound_path, named) || !is_held_file_as_left(d, named);
        return !d.lost;
    }
    struct stat st = {};
    d.lost = fstat(d.file.fd, &st) != 0 || st.st_size < 0 ||
             !is_held_file_as_left(d, {d.held_device, d.held_inode,
                                       static_cast<std::uint64_t>(st.st_size), st.st_ctim});
    return !d.lost;
}

// After a write of the run's own (or its failure): the change time it left is the one to
// expect. A file that cannot be looked at is not written again.
void note_own_change(floppy_drive& d) {
    struct stat st = {};
    if (fstat(d.file.fd, &st) == 0)
        d.last_change = st.st_ctim;
    else
        d.lost = true;
}

// The first operation of the run on the drive: what it finds there.
[[gnu::noinline]] void find_drive(floppy_drive& d, int drive) {
    refused_for_links[static_cast<std::size_t>(drive)] = false;
    drive_binding binding = drive_binding_for(drive);
    d.in_memory = kept_in_memory[static_cast<std::size_t>(drive)];
    if (binding.kind != drive_kind::floppy) {
        d.condition = drive_condition::no_drive;
    } else if (load_diskette(d, binding.path)) {
        d.condition = drive_condition::ready;
    } else {
        d = floppy_drive{};
        d.condition = drive_condition::no_diskette;
    }
}

// The drive as the first operation of the run finds it; later operations see the same.
floppy_drive* drive_state(int drive) {
    if (drive < 0 || drive >= static_cast<int>(drives.size())) return nullptr;
    floppy_drive& d = drives[static_cast<std::size_t>(drive)];
    if (d.condition == drive_condition::unknown) find_drive(d, drive);
    return &d;
}

// 0 when the drive holds a readable diskette; otherwise the status of a transfer.
std::uint16_t transfer_unavailable(floppy_drive* d) {
    if (d == nullptr || d->condition == drive_condition::no_drive) return no_such_drive;
    if (d->condition != drive_condition::ready) return transfer | not_ready;
    return 0;
}

// The one sector with this ID and the recording of the mode set on the addressed track, with
// a data field of its size; -1 when there is none, or more than one.
long find_recorded_sector(floppy_drive& d, std::uint8_t size_code, recording mode, int cylinder,
                          int head, int record) {
    if (cylinder >= cylinders || head >= heads) return -1;
    auto at = static_cast<std::size_t>(cylinder * heads + head);
    int index = d.track_at[at];
    if (index < 0) return -1;
    const track_entry& track = d.table.tracks[static_cast<std::size_t>(index)];
    if (!track.indexed) index_track_at(d, at);  // once a track: kept out of the lookup's way
    if (track.data_rate != drive_data_rate) return -1;
    auto has_id = [&](const sector_entry& s) {
        return s.cylinder == cylinder && s.head == head && s.record == record &&
               s.size_code == size_code && s.mode == mode;
    };
    long found = -1;
    if (d.in_order[at]) {  // only the R-th can have the ID
        if (record < 1 || static_cast<std::uint32_t>(record) > track.count) return -1;
        found = track.first + static_cast<std::uint32_t>(record) - 1;
        if (!has_id(d.table.sectors[static_cast<std::size_t>(found)])) return -1;
    } else {
        for (std::uint32_t i = track.first; i < track.first + track.count; ++i) {
            if (!has_id(d.table.sectors[i])) continue;
            if (found != -1) return -1;
            found = i;
        }
        if (found == -1) return -1;
    }
    const sector_entry& s = d.table.sectors[static_cast<std::size_t>(found)];
    return s.has_data && s.data_length == sector_bytes(size_code) ? found : -1;
}

// The label area as the volume label in the bytes tells it: cylinder 0 and the extension
// cylinders behind it (position 65: blank or "0" for none, "1" to "3"; anything else, or no
// volume label, is taken as all three, which holds back more writes, never fewer).
void read_label_cylinders(floppy_drive& d) {
    constexpr std::size_t extension_indicator = 64;
    int extensions = 3;
    long found = find_recorded_sector(d, 0, recording::fm, 0, 0, 7);
    if (found >= 0) {
        const sector_entry& s = d.table.sectors[static_cast<std::size_t>(found)];
        std::uint8_t digit =
            s.stored_compressed ? s.fill : d.bytes[s.data_offset + extension_indicator];
        if (digit == 0x40 || digit == 0xF0) extensions = 0;  // EBCDIC blank, "0"
        if (digit >= 0xF1 && digit <= 0xF3) extensions = digit - 0xF0;
    }
    d.label_cylinders = 1 + extensions;
}

long find_sector(floppy_drive& d, int cylinder, int head, int record) {
    if (!d.mode_valid) return -1;
    return find_recorded_sector(d, d.size_code, d.mode, cylinder, head, record);
}

// The next position of a multi-sector transfer: the next sector, then the other head, then
// the next cylinder.
void step(const floppy_drive& d, int& cylinder, int& head, int& record) {
    if (++record > d.sectors_per_track) {
        record = 1;
        if (++head >= heads) {
            head = 0;
            ++cylinder;
        }
    }
}

// The sectors that a transfer of count sectors from the position reaches, into d.targets;
// false when one of them cannot be found.
bool find_sectors(floppy_drive& d, int cylinder, int head, int record, int count) {
    d.targets.clear();
    for (int i = 0; i < count; ++i) {
        long s = find_sector(d, cylinder, head, record);
        if (s < 0) return false;
        d.targets.push_back(static_cast<std::uint32_t>(s));
        step(d, cylinder, head, record);
    }
    return true;
}

// Changes closer than this are written as one stretch of the file, the bytes between them as
// the file holds them (a D88 multi-sector write: the sector headers between the data fields).
constexpr std::size_t largest_gap = 64;

constexpr std::size_t largest_gathering = 64 * 1024;

bool continues(std::size_t end, std::size_t offset) {
    return end != 0 && offset >= end && offset - end <= largest_gap;
}

std::span<const std::uint8_t> bytes_of(const floppy_drive& d, const stretch& s) {
    return {d.bytes.data() + s.begin, s.end - s.begin};
}

// The stretches of the file that the write of the targets from buffer changes, neighbours
// joined, into d.stretches; false when a sector cannot be written in place.
bool stretches_of(floppy_drive& d, const std::uint8_t* buffer) {
    d.stretches.clear();
    std::size_t offset = 0;
    for (std::uint32_t target : d.targets) {
        const sector_entry& s = d.table.sectors[target];
        stretch changed;
        if (!d.format->write_range(s, {buffer + offset, s.data_length}, changed.begin, changed.end))
            return false;
        offset += s.data_length;
        if (d.stretches.empty() || !(changed.begin == d.stretches.back().end ||
                                     continues(d.stretches.back().end, changed.begin)))
            d.stretches.push_back(changed);
        else
            d.stretches.back().end = changed.end;
    }
    return true;
}

// Keeps what the file holds up to end, behind what before keeps of the gathered stretch.
[[gnu::always_inline]] inline void keep_before(floppy_drive& d, std::size_t end) {
    std::size_t more = end - d.gathered.end;
    if (d.before_kept + more > d.before_room) {
        // Room for a whole gathering and the write that ends it, mostly made once.
        std::size_t room =
            std::max(largest_gathering + 2 * largest_gap + d.before_kept + more, 2 * d.before_room);
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        if (d.before_kept > 0) std::memcpy(larger.get(), d.before.get(), d.before_kept);
        d.before = std::move(larger);
        d.before_room = room;
    }
    if (more > 0)  // (there may be no room yet, and a sector without data adds nothing)
        std::memcpy(d.before.get() + d.before_kept, d.bytes.data() + d.gathered.end, more);
    d.before_kept += more;
    d.gathered.end = end;
}

// Gives the targets the data in the bytes.
void give_data(floppy_drive& d, const std::uint8_t* buffer) {
    std::size_t offset = 0;
    for (std::uint32_t target : d.targets) {
        sector_entry& s = d.table.sectors[target];
        d.format->write_in_place(d.bytes, s, {buffer + offset, s.data_length});
        offset += s.data_length;
    }
}

// Puts the stretches (the gathered one, or those of one write) from the bytes into the file in
// order. On a failure it puts back what the file held (before), gives the bytes and the sectors
// that too, and answers false. When even that fails, the bytes of the file are not known any
// more: they are read anew, or else nothing more is written. looked: the caller has just
// found the path still naming the held file.
bool write_stretches(floppy_drive& d, std::span<const stretch> stretches, bool looked = false) {
    if (d.in_memory) return true;  // the bytes hold them already
    auto put_back = [&]() {
        std::copy_n(d.before.get(), d.before_kept,
                    d.bytes.begin() + static_cast<std::ptrdiff_t>(d.gathered.begin));
        index_bytes(d);
        return false;
    };
    if (!looked && !still_the_held_file(d, false)) return put_back();
    struct own_change {
        floppy_drive& d;
        ~own_change() { note_own_change(d); }
    } noted{d};
    auto held_before = [&](const stretch& s) {
        return std::span<const std::uint8_t>(d.before.get() + (s.begin - d.gathered.begin),
                                             s.end - s.begin);
    };
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        if (host_write_at(d.file, stretches[i].begin, bytes_of(d, stretches[i]))) continue;
        bool restored = true;
        for (std::size_t k = 0; k <= i; ++k)
            restored =
                host_write_at(d.file, stretches[k].begin, held_before(stretches[k])) && restored;
        file_bytes now;
        if (restored || !host_read_all(d.file, now, largest_image)) {
            d.read_only = d.read_only || !restored;
            return put_back();
        }
        d.bytes = std::move(now);
        d.held = {};  // the bytes are the file's now
        d.held_before.clear();
        index_bytes(d);
        return false;
    }
    return true;
}

// Puts the gathered stretch into the file. When that fails, the sectors get back what the
// file holds, as if those writes had never been made.
bool write_gathered(floppy_drive& d, bool looked = false) {
    if (d.gathered.end == d.gathered.begin) return true;
    bool written = write_stretches(d, {&d.gathered, 1}, looked);
    if (!written) d.last_end = 0;
    d.gathered = {};
    d.before_kept = 0;  // its room stays for the next ones
    return written;
}

// A write that changes the shape of the file (an IMD sector kept as one byte gets bytes that
// differ): the whole image is written anew with every sector in full, so that this and every
// later write fits in place. The new copy takes the old one's place only when it is complete.
std::uint16_t write_anew(floppy_drive& d, const std::uint8_t* buffer) {
    index_every_track(d);
    disk_image next;
    image_from_table(d.bytes, d.table, next);
    std::size_t offset = 0;
    for (std::uint32_t target : d.targets) {
        std::uint32_t track = 0;  // the one whose sectors hold it (tracks indexed late lie behind)
        while (target < d.table.tracks[track].first ||
               target >= d.table.tracks[track].first + d.table.tracks[track].count)
            ++track;
        image_sector& s = next.tracks[track].sectors[target - d.table.tracks[track].first];
        std::copy(buffer + offset, buffer + offset + s.data.size(), s.data.begin());
        s.deleted = false;
        s.data_error = false;
        offset += s.data.size();
    }
    std::vector<std::uint8_t> bytes = d.format->write(next, sector_storage::full);
    sector_table written;
    if (!d.format->index(bytes, written) || written.damaged || !still_the_held_file(d, true))
        return transfer | data_lost;
    if (d.in_memory) {
        d.table = std::move(written);
        d.bytes.assign(bytes.begin(), bytes.end());
        d.gathered = {};
        d.before_kept = 0;
        d.last_end = 0;
        index_tracks(d);
        d.dirty = false;
        return done;
    }
    host_file replaced;
    int error = host_replace_file(d.path, bytes, d.file_mode, false, replaced, d.file.fd);
    if (replaced.is_open()) {
        d.file = std::move(replaced);
        d.table = std::move(written);
        d.bytes.assign(bytes.begin(), bytes.end());
        struct stat st = {};
        hold_file(d, st);
        d.gathered = {};  // the new file holds every write, the held ones too, durable
        d.before_kept = 0;
        d.held = {};
        d.held_before.clear();
        d.deferred = false;
        d.last_end = 0;
        index_tracks(d);
        d.dirty = false;
        ++counters.rewrites;
    }
    return error == 0 ? done : transfer | data_lost;
}

// A write in place that ended at end in the file; the gathered stretch goes to the file when
// it is large enough.
std::uint16_t written_in_place(floppy_drive& d, std::size_t end) {
    d.last_end = end;
    // A failure here puts every gathered sector back, this call's too.
    if (d.gathered.end - d.gathered.begin >= largest_gathering && !write_gathered(d))
        return transfer | data_lost;
    d.dirty = true;
    return done;
}

// The write of the targets from buffer in place: gathered when it continues the last one,
// else into the file at once (after the gathered ones).
std::uint16_t write_in_place(floppy_drive& d, const std::uint8_t* buffer) {
    std::size_t end = d.gathered.end != d.gathered.begin ? d.gathered.end : d.last_end;
    bool joins = d.stretches.size() == 1 && continues(end, d.stretches[0].begin);
    if (!joins && !write_gathered(d)) return transfer | data_lost;
    if (d.gathered.end == d.gathered.begin)
        d.gathered = {d.stretches.front().begin, d.stretches.front().begin};
    keep_before(d, d.stretches.back().end);
    give_data(d, buffer);
    if (!joins) {
        // At once: every stretch from the bytes, or none of them and the bytes as they were.
        bool written = write_stretches(d, d.stretches);
        d.gathered = {};
        d.before_kept = 0;
        if (!written) return transfer | data_lost;
    }
    return written_in_place(d, d.stretches.back().end);
}

bool overlaps(const stretch& a, const stretch& b) {
    return a.begin < b.end && b.begin < a.end;
}

bool meets_held(const floppy_drive& d, const stretch& s) {
    return d.held.end != d.held.begin && overlaps(d.held, s);
}

// One sector that continues the gathered stretch, the most common write by far (the next
// sector of a data set): what write_in_place does, without the lists of targets and
// stretches. nullopt, with nothing done, for any other write.
std::optional<std::uint16_t> write_continuing_sector(floppy_drive& d, int cylinder, int head,
                                                     int record, const std::uint8_t* buffer) {
    if (d.gathered.end == d.gathered.begin) return std::nullopt;
    long found = find_sector(d, cylinder, head, record);
    if (found < 0) return std::nullopt;
    sector_entry& s = d.table.sectors[static_cast<std::size_t>(found)];
    std::span<const std::uint8_t> data{buffer, s.data_length};
    stretch changed;
    if (!d.format->write_range(s, data, changed.begin, changed.end) ||
        !continues(d.gathered.end, changed.begin) || meets_held(d, changed))
        return std::nullopt;
    keep_before(d, changed.end);
    d.format->write_in_place(d.bytes, s, data);
    return written_in_place(d, changed.end);
}

// The most that is held back (the label area of an image in the usual track order is less).
constexpr std::size_t largest_held = 128 * 1024;

void make_before_room(floppy_drive& d, std::size_t room) {
    if (room <= d.before_room) return;
    d.before = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    d.before_room = room;
}

// The bytes get back what the file holds where writes were held back.
void drop_held(floppy_drive& d) {
    if (d.held.end == d.held.begin) return;
    std::copy(d.held_before.begin(), d.held_before.end(),
              d.bytes.begin() + static_cast<std::ptrdiff_t>(d.held.begin));
    d.held = {};
    d.held_before.clear();
    index_bytes(d);
}

// Makes everything written so far durable: the data (every write but the held ones), a sync,
// then the held stretch and a sync again. On a failure the bytes and the sectors get back what
// the file holds. looked: the caller has just found the path still naming the held file.
bool commit(floppy_drive& d, bool looked) {
    // A diskette kept in memory has nothing in its file to make durable.
    auto sync = [&d] { return d.in_memory || host_sync(d.file); };
    ++counters.flushes;
    bool durable = write_gathered(d, looked) && sync();
    if (!durable) {
        drop_held(d);
    } else if (d.held.end != d.held.begin) {
        ++counters.flushes;
        make_before_room(d, d.held_before.size());
        std::copy(d.held_before.begin(), d.held_before.end(), d.before.get());
        d.before_kept = d.held_before.size();
        d.gathered = d.held;
        d.held = {};
        d.held_before.clear();
        durable = write_gathered(d) && sync();
    }
    d.deferred = false;
    if (durable) d.dirty = false;
    clock_gettime(CLOCK_MONOTONIC, &d.last_sync);
    return durable;
}

// Whether the group has waited long enough for a sync.
bool sync_is_due(const floppy_drive& d) {
    long interval = drives_of_run().sync_interval_ms;
    if (interval < 0) interval = 250;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long elapsed =
        (now.tv_sec - d.last_sync.tv_sec) * 1000LL + (now.tv_nsec - d.last_sync.tv_nsec) / 1000000;
    return elapsed >= interval;
}

// A write that a deferred barrier holds back: into the bytes only, the file's bytes under it
// kept. A stretch too large to hold makes the group durable first, and the write then goes to
// the file as any other.
std::uint16_t hold_back(floppy_drive& d, const std::uint8_t* buffer) {
    stretch span{d.stretches.front().begin, d.stretches.back().end};
    if (d.held.end != d.held.begin)
        span = {std::min(span.begin, d.held.begin), std::max(span.end, d.held.end)};
    if (span.end - span.begin > largest_held) {
        if (!commit(d, false)) return transfer | data_lost;
        return write_in_place(d, buffer);
    }
    // What is held must lie beside what the file holds, not beside gathered bytes.
    if (overlaps(d.gathered, span) && !write_gathered(d)) return transfer | data_lost;
    auto file_bytes_of = [&](std::size_t begin, std::size_t end) {
        return std::span<const std::uint8_t>(d.bytes.data() + begin, end - begin);
    };
    if (d.held.end == d.held.begin) {
        auto bytes = file_bytes_of(span.begin, span.end);
        d.held_before.assign(bytes.begin(), bytes.end());
    } else {
        auto front = file_bytes_of(span.begin, d.held.begin);
        auto back = file_bytes_of(d.held.end, span.end);
        d.held_before.insert(d.held_before.begin(), front.begin(), front.end());
        d.held_before.insert(d.held_before.end(), back.begin(), back.end());
    }
    d.held = span;
    give_data(d, buffer);
    d.dirty = true;
    return done;
}

}  // namespace

std::uint16_t floppy_set_mode(int drive, std::uint8_t mode, std::uint16_t geometry) {
    floppy_drive* d = drive_state(drive);
    if (d == nullptr || d->condition == drive_condition::no_drive) return no_such_drive;
    if (d->condition != drive_condition::ready) return mode_not_ready;
    d->mode_valid = mode == 0x80 || (mode >= 1 && mode <= 3);
    d->size_code = mode == 0x80 ? 0 : mode;
    d->mode = mode == 0x80 ? recording::fm : recording::mfm;
    d->sectors_per_track = static_cast<std::uint8_t>(geometry & 0xFF);
    return done;
}

std::uint16_t floppy_read(int drive, std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector,
                          std::uint16_t count, std::uint8_t* buffer) {
    floppy_drive* d = drive_state(drive);
    if (std::uint16_t status = transfer_unavailable(d)) return status;
    int c = cylinder, h = head, r = sector;
    std::uint8_t detail = 0;
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        long found = find_sector(*d, c, h, r);
        if (found < 0) return transfer | detail | record_not_found;
        const sector_entry& s = d->table.sectors[static_cast<std::size_t>(found)];
        copy_sector_data(d->bytes, s, buffer + offset);
        offset += s.data_length;
        detail |= (s.deleted ? deleted_mark : 0) | (s.data_error ? crc_error : 0);
        step(*d, c, h, r);
    }
    return detail == 0 ? done : transfer | detail;
}

std::span<const std::uint8_t> floppy_sector_view(int drive, std::uint8_t size_code,
                                                 std::uint16_t cylinder, std::uint8_t head,
                                                 std::uint8_t sector) {
    floppy_drive* d = drive_state(drive);
    if (transfer_unavailable(d) != 0 || size_code < 1 || size_code > 3) return {};
    long found = find_recorded_sector(*d, size_code, recording::mfm, cylinder, head, sector);
    if (found < 0) return {};
    const sector_entry& s = d->table.sectors[static_cast<std::size_t>(found)];
    if (s.deleted || s.data_error) return {};
    return stored_data(d->bytes, s);  // empty for a sector kept as its fill
}

std::uint16_t floppy_write(int drive, std::uint16_t cylinder, std::uint8_t head,
                           std::uint8_t sector, std::uint16_t count, const std::uint8_t* buffer) {
    floppy_drive* d = drive_state(drive);
    if (std::uint16_t status = transfer_unavailable(d)) return status;
    if (d->lost) return transfer | data_lost;
    if (d->read_only) return transfer | write_protected;
    if (d->links_forbid_rewrite) {
        if (!d->links_reported) console_text(text::image_has_links);
        d->links_reported = true;
        refused_for_links[static_cast<std::size_t>(drive)] = true;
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

void floppy_keep_in_memory(int drive, bool in_memory) {
    if (drive >= 0 && drive < static_cast<int>(kept_in_memory.size()))
        kept_in_memory[static_cast<std::size_t>(drive)] = in_memory;
}

bool floppy_refused_for_links(int drive) {
    return drive >= 0 && drive < static_cast<int>(refused_for_links.size()) &&
           refused_for_links[static_cast<std::size_t>(drive)];
}

std::uint16_t floppy_flush(int drive) {
    floppy_drive* d = drive_state(drive);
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

bool floppy_release(int drive) {
    if (drive < 0 || drive >= static_cast<int>(drives.size())) return true;
    floppy_drive& d = drives[static_cast<std::size_t>(drive)];
    bool durable = true;
    // A file found changed under the run was answered with a disk error already.
    if (d.file.is_open() && d.dirty && !d.lost)
        durable = still_the_held_file(d, true) && commit(d, true) && still_the_held_file(d, true);
    d = floppy_drive{};
    return durable;
}

bool floppy_release_all() {
    bool all_durable = true;
    for (int drive = 0; drive < static_cast<int>(drives.size()); ++drive)
        all_durable = floppy_release(drive) && all_durable;
    return all_durable;
}

floppy_counters floppy_counters_now() {
    return counters;
}
