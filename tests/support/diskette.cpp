// SPDX-License-Identifier: MIT
#include "support/diskette.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "disk/sector_io.h"
#include "drive/floppy.h"
#include "index/labels.h"
#include "support/test_support.h"

namespace test {

// Makes diskette image files and gives tests access to their sectors. A formatted diskette comes
// from a run of the hostdisk-image program, a blank one from physical_format within the test
// process. Sector access then goes through one set of drives and one geometry shared by the whole
// process: a diskette_drive binds the image and sets the geometry, and its methods turn positions
// into addresses with it.
floppy_drives& drives() {
    static floppy_drives test_drives;
    return test_drives;
}

// There is one geometry for all drives, and the end of a diskette_drive does not put the old one
// back. When two are in scope, the one made last decides how positions are read for both.
disk_geometry& geometry() {
    static disk_geometry test_geometry;
    return test_geometry;
}

namespace {

std::string format_or_default(const diskette_spec& spec) {
    return spec.format.empty() ? "d88" : spec.format;
}

// With an empty path, each call makes another temporary directory, so callers keep the result in
// d.path and use that from then on.
std::string path_of(const diskette_spec& spec) {
    return spec.path.empty() ? make_temp_dir() + "/disk." + format_or_default(spec) : spec.path;
}

}  // namespace

std::string diskette::bytes() const {
    return read_file(path);
}

diskette formatted_diskette(const diskette_spec& spec) {
    diskette d{path_of(spec), spec.sector_size};
    std::vector<std::string> argv{hostdisk_image_bin,
                                  "create",
                                  d.path,
                                  "--sector-size",
                                  std::to_string(spec.sector_size),
                                  "--extension-cylinders",
                                  std::to_string(spec.extension_cylinders)};
    // Without a format the tool is left to choose by the path's ending, which is .d88 for a path
    // made by path_of.
    if (!spec.format.empty()) argv.insert(argv.end(), {"--format", spec.format});
    run_result r = run_program(argv);
    if (r.exit_code != 0)
        throw std::runtime_error("hostdisk-image create " + d.path + " failed: " + r.err);
    return d;
}

diskette blank_diskette_file(const diskette_spec& spec) {
    diskette d{path_of(spec), spec.sector_size};
    int error = physical_format(d.path, format_or_default(spec), spec.sector_size, spec.fill, false,
                                spec.storage);
    if (error != 0)
        throw std::runtime_error("physical format of " + d.path + ": " + std::strerror(error));
    return d;
}

diskette_drive::diskette_drive(const std::string& path, int sector_size, int drive)
    : number(static_cast<std::int16_t>(drive)), bound_(drives(), drive, path) {
    geometry() = geometry_of_sector_size(static_cast<std::int16_t>(sector_size));
}

std::string diskette_drive::sector(std::int32_t cchss) const {
    disk_address p = address_at(test::geometry(), cchss);
    // The buffer has to match the sector's own length, 128 shifted left by the size code: code 1
    // gives 256 bytes and code 3 gives 1024.
    std::string bytes(std::size_t{128} << p.size_code, '\0');
    read_sector(test::drives(), test::geometry(), number, p,
                reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

std::string diskette_drive::sectors(std::int32_t cchss, int count) const {
    std::string bytes;
    // A count of 0 gives an empty string. Each sector is added at its own length, so the result
    // need not be count times one size.
    for (disk_address p = address_at(test::geometry(), cchss); count-- > 0;
         p = address_after(test::geometry(), p))
        bytes += sector(p.cchss);
    return bytes;
}

std::size_t label_sector_length(const disk_address& p) {
    return p.cylinder == 0 && p.head == 0 ? 128 : 256;
}

std::string diskette_drive::label_sector(std::int32_t cchss) const {
    disk_address p = address_at(test::geometry(), cchss);
    // The buffer holds the largest sector, 1024 bytes, whatever the geometry. Only the label part,
    // 128 or 256 bytes, is translated and returned.
    std::uint8_t bytes[1024] = {};
    read_sector(test::drives(), test::geometry(), number, p, bytes);
    labels_to_pc(bytes, static_cast<std::int32_t>(label_sector_length(p)));
    return std::string(reinterpret_cast<char*>(bytes), label_sector_length(p));
}

void diskette_drive::write_label_sector(std::int32_t cchss, std::string pc_code) const {
    disk_address p = address_at(test::geometry(), cchss);
    // The translation works in place on the by-value copy, so the caller's string stays in the PC
    // code. Only a pointer and a sector count go to write_sectors, so the string must be at least
    // as long as the sector.
    labels_to_ebcdic(reinterpret_cast<std::uint8_t*>(pc_code.data()),
                     static_cast<std::int32_t>(pc_code.size()));
    write_sectors(test::drives(), test::geometry(), number, p,
                  reinterpret_cast<const std::uint8_t*>(pc_code.data()), 1);
}

}  // namespace test
