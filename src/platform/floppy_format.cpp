// The physical format: a new image file holding a blank diskette in the IBM layout.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/diskette_geometry.h"
#include "platform/floppy.h"
#include "platform/host_file.h"

namespace {

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An image that a run holds locked is not taken away from under it.
bool in_use_by_a_run(const std::string& path) {
    host_file existing(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return existing.is_open() && !host_lock(existing);
}

}  // namespace

int physical_format(const std::string& path, std::string_view format_name, int data_sector_size,
                    std::uint8_t fill, bool replace_existing, sector_storage storage) {
    const image_format* format = image_format_named(format_name);
    if (format == nullptr || data_track_of_size(data_sector_size) == nullptr) return EINVAL;
    if (replace_existing && in_use_by_a_run(path)) return EBUSY;
    std::vector<std::uint8_t> bytes =
        format->write(blank_diskette(data_sector_size, fill), storage);
    host_file created;
    return host_replace_file(path, bytes, new_file_mode(), !replace_existing, created);
}
