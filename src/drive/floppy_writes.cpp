// SPDX-License-Identifier: MIT
// The drive's writes into the image file: written in place and gathered while they continue
// one another, with what the file held kept to put back when a write fails; the image written
// anew when a write changes its shape; the group commit behind deferred barriers.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "drive/disk_status.h"
#include "drive/floppy_drive.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "host/host_io.h"

namespace floppy_internal {

using namespace disk_status;

namespace {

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
        d.format->write_in_place(d.bytes, d.table, s, {buffer + offset, s.data_length});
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

bool overlaps(const stretch& a, const stretch& b) {
    return a.begin < b.end && b.begin < a.end;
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

}  // namespace

// The stretches of the file that the write of the targets from buffer changes, in the order of
// the file (a track may keep its sectors in any order), neighbours joined, into d.stretches;
// false when a sector cannot be written in place.
bool stretches_of(floppy_drive& d, const std::uint8_t* buffer) {
    d.stretches.clear();
    std::size_t offset = 0;
    bool in_order = true;
    for (std::uint32_t target : d.targets) {
        const sector_entry& s = d.table.sectors[target];
        stretch changed;
        if (!d.format->write_range(d.table, s, {buffer + offset, s.data_length}, changed.begin,
                                   changed.end))
            return false;
        offset += s.data_length;
        in_order = in_order && (d.stretches.empty() || changed.begin >= d.stretches.back().end);
        d.stretches.push_back(changed);
    }
    if (!in_order)
        std::sort(d.stretches.begin(), d.stretches.end(),
                  [](const stretch& a, const stretch& b) { return a.begin < b.begin; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < d.stretches.size(); ++i) {
        const stretch& changed = d.stretches[i];
        if (kept > 0 && (changed.begin == d.stretches[kept - 1].end ||
                         continues(d.stretches[kept - 1].end, changed.begin)))
            d.stretches[kept - 1].end = changed.end;
        else
            d.stretches[kept++] = changed;
    }
    d.stretches.resize(kept);
    return true;
}

bool write_gathered(floppy_drive& d, bool looked) {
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
    if (!d.format->write_range(d.table, s, data, changed.begin, changed.end) ||
        !continues(d.gathered.end, changed.begin) || meets_held(d, changed))
        return std::nullopt;
    keep_before(d, changed.end);
    d.format->write_in_place(d.bytes, d.table, s, data);
    return written_in_place(d, changed.end);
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

}  // namespace floppy_internal
