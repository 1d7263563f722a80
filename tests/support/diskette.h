// SPDX-License-Identifier: MIT
// Diskette images for the tests, made as a user makes them, and a drive bound to one for a
// scope that reads and writes its sectors through the core's sector layer.
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_address.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "image/image_formats.h"

namespace test {

struct diskette_spec {
    int sector_size = 256;        // of the data sectors: 256, 512 or 1024
    int extension_cylinders = 0;  // formatted diskettes only
    std::string format = "";      // "d88" or "imd"; "" names it by the path's ending (else d88)
    std::string path = "";        // "" puts it as disk.<format> in a new temporary directory
    std::uint8_t fill = 0xE5;     // every data byte of a blank diskette
    sector_storage storage = sector_storage::compact;  // of a blank diskette
};

// An image file made for a test.
struct diskette {
    std::string path;
    int sector_size = 256;
    std::string bytes() const;  // the whole file
};

// A diskette as `hostdisk-image create` makes it: the physical format and the label area.
diskette formatted_diskette(const diskette_spec& spec = {});

// A diskette with the physical format only (physical_format): every sector there, no labels.
diskette blank_diskette_file(const diskette_spec& spec = {});
// Both throw when the image cannot be made, which ends the test as failed.

// Label sectors are 128 bytes on cylinder 0 head 0 and 256 everywhere else.
std::size_t label_sector_length(const disk_address& p);

// The drives of the test process: those that a test uses itself (a binding, a sector read or
// written, a BIOS call). Every run of hostdisk or hostdisk-image has drives of its own.
floppy_drives& drives();
// The geometry those of the test's own sector reads and positions use: a diskette_drive sets it
// from its data sector size, as a run's volume check sets the run's.
disk_geometry& geometry();

// A drive (B unless told) bound to a diskette until the end of the scope, with the geometry of
// its data sector size; every drive is released (the image closed and unlocked) when the
// binding starts and when it ends.
class diskette_drive {
  public:
    static constexpr int drive_b = 1;
    diskette_drive(const std::string& path, int sector_size, int drive = drive_b);
    explicit diskette_drive(const diskette& d, int drive = drive_b)
        : diskette_drive(d.path, d.sector_size, drive) {}

    const std::int16_t number;

    // A sector's bytes as the drive reads them, at its own length.
    std::string sector(std::int32_t cchss) const;
    // count sectors from the position on, one after another.
    std::string sectors(std::int32_t cchss, int count) const;
    // A label sector translated to the PC code, and the writing of one given in the PC code.
    std::string label_sector(std::int32_t cchss) const;
    void write_label_sector(std::int32_t cchss, std::string pc_code) const;

  private:
    bound_drive bound_;
};

}  // namespace test
