// SPDX-License-Identifier: MIT
// The drive's lookup and status: what the first operation of the run finds behind a drive
// letter (the image opened, locked and read, its tracks outlined), and the sectors looked up by
// their ID on the addressed track.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "drive/disk_status.h"
#include "drive/floppy_drive.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "host/host_io.h"

namespace floppy_internal {

using namespace disk_status;

floppy_counters counters;

namespace {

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

// The first operation of the run on the drive: what it finds there.
[[gnu::noinline]] void find_drive(drive_set& set, floppy_drive& d, int drive) {
    set.refused_for_links[static_cast<std::size_t>(drive)] = false;
    drive_binding binding = drive_binding_for(drive);
    d.in_memory = set.kept_in_memory[static_cast<std::size_t>(drive)];
    if (binding.kind != drive_kind::floppy) {
        d.condition = drive_condition::no_drive;
    } else if (load_diskette(d, binding.path)) {
        d.condition = drive_condition::ready;
    } else {
        d = floppy_drive{};
        d.condition = drive_condition::no_diskette;
    }
}

}  // namespace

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

// Every track's sectors, for a caller that needs the whole diskette.
void index_every_track(floppy_drive& d) {
    for (std::size_t i = 0; i < d.table.tracks.size(); ++i)
        if (!d.table.tracks[i].indexed) d.format->index_track(d.bytes, d.table, i);
    index_tracks(d);
}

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

floppy_drive* drive_state(drive_set& set, int drive) {
    if (drive < 0 || drive >= static_cast<int>(set.drives.size())) return nullptr;
    floppy_drive& d = set.drives[static_cast<std::size_t>(drive)];
    if (d.condition == drive_condition::unknown) find_drive(set, d, drive);
    return &d;
}

std::uint16_t transfer_unavailable(floppy_drive* d) {
    if (d == nullptr || d->condition == drive_condition::no_drive) return no_such_drive;
    if (d->condition != drive_condition::ready) return transfer | not_ready;
    return 0;
}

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
            s.stored_compressed ? s.fill
                                : data_bytes(d.bytes, d.table)[s.data_offset + extension_indicator];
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

}  // namespace floppy_internal
