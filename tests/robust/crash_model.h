// SPDX-License-Identifier: MIT
// A model of what a power loss leaves of a run's writes, built from the call log of the host
// I/O layer (HOSTDISK_WRITE_LOG, host/host_io.h).
//
// Each file (by inode) keeps for sure every write made before its last sync; of the writes
// after it, any subset may have reached the medium (a logged write, one sector or one label,
// is never torn). A rename is atomic; it is durable once its directory was synced, before that
// it may or may not have happened. The crash image is what the image's path then names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace robust {

using bytes = std::vector<std::uint8_t>;

enum class event_kind { open, create, write, sync, dirsync, rename };

struct log_event {
    long call = 0;
    event_kind kind = event_kind::write;
    long inode = -1;
    std::size_t offset = 0;
    bytes data;        // write
    std::string path;  // open, create: the file; rename: the new name
    std::string from;  // rename: the old name
};

// The events of the log that change files or make them durable; failed calls and reads are
// left out.
std::vector<log_event> read_write_log(const std::string& log_path);

// Which of the events that are not yet durable survive: called with their number in the
// order of the run (0, 1, ...) among the pending ones.
using survival = std::function<bool(std::size_t pending_index)>;

// The image after a crash behind the first prefix events: starting_image is what the path
// held before the run.
bytes crash_image(const std::vector<log_event>& events, std::size_t prefix,
                  const std::string& image_path, const bytes& starting_image,
                  const survival& survives);

// How many events behind the first prefix events are not yet durable.
std::size_t pending_count(const std::vector<log_event>& events, std::size_t prefix,
                          const std::string& image_path);

// The crash states of one prefix: none of the pending events, all of them, and `random`
// seeded subsets (each pending event kept with probability one half). Distinct subsets only.
struct crash_state {
    std::size_t prefix = 0;
    std::string subset;  // "none", "all", "seed N"
    bytes image;
};
std::vector<crash_state> crash_states(const std::vector<log_event>& events, std::size_t prefix,
                                      const std::string& image_path, const bytes& starting_image,
                                      int random, std::uint32_t seed);

}  // namespace robust
