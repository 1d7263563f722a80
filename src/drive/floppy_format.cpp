// SPDX-License-Identifier: MIT
// The physical format: a new image file holding a blank diskette in the IBM layout.
#include <cerrno>

#include "base/diskette_geometry.h"
#include "drive/floppy.h"
#include "host/host_file.h"

// Builds the whole image in memory, then has the host put it at the path. Unusable arguments and a
// locked image are turned down with an errno value before anything is written. This overload
// formats a diskette_2d.
int physical_format(const std::string& path, std::string_view format_name, int data_sector_size,
                    std::uint8_t fill, bool replace_existing, sector_storage storage) {
    return physical_format(path, format_name, diskette_2d, data_sector_size, fill, replace_existing,
                           storage);
}

int physical_format(const std::string& path, std::string_view format_name,
                    const diskette_type& type, int data_sector_size, std::uint8_t fill,
                    bool replace_existing, sector_storage storage) {
    const image_format* format = image_format_named(format_name);
    if (format == nullptr || data_track_of_size(type, data_sector_size) == nullptr) return EINVAL;
    // Asked only when an existing file may be replaced; otherwise the inverted flag passed to
    // host_replace_file below covers a path already taken.
    if (replace_existing && host_locked_by_a_run(path)) return EBUSY;
    std::vector<std::uint8_t> bytes =
        format->write(blank_diskette(type, data_sector_size, fill), storage);
    host_file created;
    return host_replace_file(path, bytes, host_new_file_mode(), !replace_existing, created);
}
