// SPDX-License-Identifier: MIT
// Helpers of the drive tests: images built in the test, a drive letter bound for one test,
// transfers at the disk BIOS level.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drive/bios.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "support/diskette.h"

namespace test {

// A drive letter bound to a path until the end of the scope (the core's own binding).
using ::bound_drive;

// Traces the BIOS calls to path until the end of the scope.
class trace_to {
  public:
    explicit trace_to(const std::string& path);
    ~trace_to();
    trace_to(const trace_to&) = delete;
    trace_to& operator=(const trace_to&) = delete;

  private:
    std::string previous_;
};

// Bytes that differ from sector to sector and from seed to seed (never all the same).
std::vector<std::uint8_t> sector_pattern(int cylinder, int head, int record, std::size_t size,
                                         int seed = 0);

// Writes the model as an image file of the named format ("d88", "imd"), sectors in full
// unless told.
void save_image(const std::string& path, std::string_view format, const disk_image& image,
                sector_storage storage = sector_storage::full);

// The sector of the model with this position (the first one with that R on the track).
image_sector& sector_of(disk_image& image, int cylinder, int head, int record);

// A 512-byte diskette whose every sector holds its own pattern, with one of every odd sector
// on cylinder 1: 01002 deleted, 01003 data error, 01004 both, 01005 an ID without data,
// 01106 an ID naming cylinder 9.
disk_image patterned_odd_diskette();

// Sectors per track that the mode set announces with a mode: 80h and 01h 26, 02h 15, 03h 8.
std::uint8_t sectors_for_mode(std::uint8_t mode);

// A mode set and then one transfer on the drive, as the sector layer makes them; data gets
// count sectors (read) or gives them (write). Returns the mode set's status when it fails.
std::uint16_t drive_read(int drive, std::uint8_t mode, int cylinder, int head, int record,
                         std::vector<std::uint8_t>& data, int count = 1);
std::uint16_t drive_write(int drive, std::uint8_t mode, int cylinder, int head, int record,
                          std::span<const std::uint8_t> data, int count = 1);

// What report_disk_error prints for the status (UTF-8) and the exit code it ends with (-1
// when it returns).
std::string disk_error_text(std::uint16_t status, int* exit_code = nullptr);

// The program's path when it is on PATH, else "".
std::string find_program(const std::string& name);

// What MAME's floptool (its path) says of an image with `identify`: the five flags of its line
// for the format (struct, sign, size, ext, hint: '+' or '-' each), "" when it does not list it.
std::string floptool_identify(const std::string& floptool, const std::string& image,
                              const std::string& format);

// The raw bytes that libdsk's dsktrans (its path) reads from an IMD image with one of the
// geometries of tests/fixtures/libdskrc (which goes into home/.libdskrc, home being the HOME
// that dsktrans runs with), the options in extra in front of the files; "" (with a failure of
// the test) when dsktrans fails.
std::string libdsk_dump(const std::string& dsktrans, const std::string& home,
                        const std::string& image, const std::string& geometry,
                        const std::vector<std::string>& extra = {});

// The tracks of an HxC MFM file (floptool's "mfm": its bit cells, first in time in the high bit
// of each byte, one cell per 500 / bit rate microseconds), each as one cell per byte.
struct hxc_mfm_track {
    int cylinder = 0, head = 0;
    std::vector<std::uint8_t> cells;
};
struct hxc_mfm_file {
    int bit_rate = 0;  // kbit/s, from the header
    std::vector<hxc_mfm_track> tracks;
};
// False when the bytes are no HxC MFM file whose every track lies inside it.
bool read_hxc_mfm(const std::string& bytes, hxc_mfm_file& file);

}  // namespace test
