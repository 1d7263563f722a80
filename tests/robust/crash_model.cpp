// SPDX-License-Identifier: MIT
#include "robust/crash_model.h"

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace robust {

namespace {

// Rebuilds what an image may hold after a power loss from the tab-separated call log of a run.
// read_write_log turns the usable lines into events, and crash_image replays a prefix of them onto
// files kept in memory by inode. Durable changes are applied in any case, while the survival
// callback decides on each pending one. pending_count and crash_image must number the pending
// events by the same rule, because crash_states sizes its subsets with the one and indexes them
// from the other.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Two digits make one byte, so "4e45" gives 4Eh 45h; an odd last digit is dropped.
bytes from_hex(const std::string& hex) {
    bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return out;
}

// Fields are the call number, the kind, the inode and then what the kind needs. "3 write 7 1 1 42"
// (tabs between) gives offset 1 and the single byte 42h; the length in f[4] is not read, as the
// data tells it. On false, e may be partly filled and has to be thrown away.
bool parse_event(const std::vector<std::string>& f, log_event& e) {
    // Three fields are the least a usable line has: a sync carries only its call number, kind and
    // inode.
    if (f.size() < 3 || f.back() == "fail") return false;
    e.call = std::stol(f[0]);
    e.inode = std::stol(f[2]);
    const std::string& kind = f[1];
    if ((kind == "open" || kind == "create") && f.size() == 4) {
        e.kind = kind == "open" ? event_kind::open : event_kind::create;
        e.path = f[3];
    } else if (kind == "write" && f.size() == 6) {
        e.kind = event_kind::write;
        e.offset = std::stoul(f[3]);
        e.data = from_hex(f[5]);
    } else if (kind == "sync" || kind == "dirsync") {
        e.kind = kind == "sync" ? event_kind::sync : event_kind::dirsync;
    } else if (kind == "rename" && f.size() == 5) {
        e.kind = event_kind::rename;
        e.from = f[3];
        e.path = f[4];
    } else {
        return false;  // reads, and anything else
    }
    return true;
}

// Where the durability of the first prefix events stands.
struct durability {
    std::map<long, std::size_t> last_sync;  // inode -> index of its last sync
    std::size_t last_dirsync = 0;           // index + 1 of the last directory sync (0: none)

    // Only syncs inside the prefix count; one that comes after the crash point makes nothing
    // durable.
    durability(const std::vector<log_event>& events, std::size_t prefix) {
        for (std::size_t i = 0; i < prefix; ++i) {
            // Stored as index + 1: a sync at index 2 stores 3, and the write at index 1 passes the
            // test 1 < 3 in durable.
            if (events[i].kind == event_kind::sync) last_sync[events[i].inode] = i + 1;
            if (events[i].kind == event_kind::dirsync) last_dirsync = i + 1;
        }
    }
    // True when the event at index is sure to have reached the medium.
    bool durable(const log_event& e, std::size_t index) const {
        // Any dirsync after the rename counts. Inodes are not compared here, since the rename
        // event carries the inode of the moved file and not that of its directory.
        if (e.kind == event_kind::rename) return index < last_dirsync;
        auto it = last_sync.find(e.inode);
        return it != last_sync.end() && index < it->second;
    }
};

// Only these two kinds can be pending. A create is taken as done at once, which shows only if a
// rename then puts the new file in the image's place.
bool changes_files(const log_event& e) {
    return e.kind == event_kind::write || e.kind == event_kind::rename;
}

// The log may name the image as it was given or with its symbolic links resolved, so both forms
// are accepted.
bool names_image(const std::string& path, const std::string& image_path,
                 const std::string& image_resolved) {
    return path == image_path || path == image_resolved;
}

std::string resolved(const std::string& path) {
    char buffer[4096];
    // realpath fails on a path that does not exist; the path then stands as given.
    return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

}  // namespace

std::vector<log_event> read_write_log(const std::string& log_path) {
    std::istringstream in(test::read_file(log_path));
    std::vector<log_event> events;
    for (std::string line; std::getline(in, line);) {
        log_event e;
        if (parse_event(fields_of(line), e)) events.push_back(std::move(e));
    }
    return events;
}

// The image path is not used: pending writes to other files, such as a new copy not yet renamed,
// count as well, just as crash_image numbers them.
std::size_t pending_count(const std::vector<log_event>& events, std::size_t prefix,
                          const std::string&) {
    durability d(events, prefix);
    std::size_t pending = 0;
    for (std::size_t i = 0; i < prefix; ++i)
        if (changes_files(events[i]) && !d.durable(events[i], i)) ++pending;
    return pending;
}

bytes crash_image(const std::vector<log_event>& events, std::size_t prefix,
                  const std::string& image_path, const bytes& starting_image,
                  const survival& survives) {
    durability d(events, prefix);
    std::string image_resolved = resolved(image_path);
    std::map<long, bytes> contents;
    long image_inode = -1;
    std::size_t pending = 0;
    for (std::size_t i = 0; i < prefix; ++i) {
        const log_event& e = events[i];
        // Only the first open loads the starting image; loading it again at a later open would
        // wipe out the writes replayed so far.
        if (e.kind == event_kind::open && image_inode == -1 &&
            names_image(e.path, image_path, image_resolved)) {
            image_inode = e.inode;
            contents[e.inode] = starting_image;
        } else if (e.kind == event_kind::create) {
            contents[e.inode] = {};
        }
        if (!changes_files(e)) continue;
        // The && stops at a durable event, so survives is called and the counter advanced for
        // pending ones only. With events 0 durable and 1 and 2 pending, the callback sees 0 and 1.
        if (!d.durable(e, i) && !survives(pending++)) continue;
        if (e.kind == event_kind::rename) {
            // From here on the path names the moved file's contents. Those may lack writes that
            // were pending and did not survive.
            if (names_image(e.path, image_path, image_resolved)) image_inode = e.inode;
            continue;
        }
        auto it = contents.find(e.inode);
        if (it == contents.end()) throw std::runtime_error("a write to a file never opened");
        bytes& file = it->second;
        // A write behind the end fills the gap with zeros: two bytes at offset 6 of a 4-byte file
        // make it 8 long, with bytes 4 and 5 zero.
        if (file.size() < e.offset + e.data.size()) file.resize(e.offset + e.data.size());
        std::copy(e.data.begin(), e.data.end(), file.begin() + static_cast<long>(e.offset));
    }
    // A run that never opened the image, or a crash before it did, leaves the starting image.
    return image_inode == -1 ? starting_image : contents[image_inode];
}

std::vector<crash_state> crash_states(const std::vector<log_event>& events, std::size_t prefix,
                                      const std::string& image_path, const bytes& starting_image,
                                      int random, std::uint32_t seed) {
    std::size_t pending = pending_count(events, prefix, image_path);
    std::vector<crash_state> states;
    auto add = [&](const std::string& name, const std::vector<bool>& keep) {
        states.push_back({prefix, name,
                          crash_image(events, prefix, image_path, starting_image,
                                      [&](std::size_t k) { return keep[k]; })});
    };
    add("none", std::vector<bool>(pending, false));
    // With nothing pending, "all" and every random subset would equal "none", so one state is
    // enough.
    if (pending == 0) return states;
    add("all", std::vector<bool>(pending, true));
    // Both fixed subsets are entered beforehand, so a random draw that hits one of them is not
    // added again.
    std::set<std::vector<bool>> seen = {std::vector<bool>(pending, false),
                                        std::vector<bool>(pending, true)};
    for (int r = 0; r < random; ++r) {
        // Each prefix and round has its own seed, with unsigned wraparound: seed 1, prefix 8 and
        // round 0 give 7919 + 1048 = 8967. The state's name carries this number, so a failing
        // subset can be drawn again.
        std::uint32_t subset_seed = seed * 7919u + static_cast<std::uint32_t>(prefix) * 131u +
                                    static_cast<std::uint32_t>(r);
        std::mt19937 generator(subset_seed);
        std::vector<bool> keep(pending);
        for (std::size_t k = 0; k < pending; ++k) keep[k] = (generator() & 1u) != 0;
        // Repeated subsets are skipped, not redrawn, so fewer than random + 2 states may come
        // back: two pending events allow 4 at most.
        if (seen.insert(keep).second) add("seed " + std::to_string(subset_seed), keep);
    }
    return states;
}

}  // namespace robust
