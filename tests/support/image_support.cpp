// SPDX-License-Identifier: MIT
#include "support/image_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "base/program_end.h"
#include "console/console.h"
#include "drive/bios.h"
#include "drive/disk_error.h"
#include "host/drives.h"
#include "image/image_formats.h"
#include "support/test_support.h"

namespace test {

// Builds disk images with known contents and odd sectors, moves sectors through the disk BIOS
// calls, and reads back what outside programs make of an image. Models are filled from
// sector_pattern and saved through the named image format, so a test can work out the expected
// bytes again from position and seed. Transfers use the shared drives of the test process, so a
// drive must be bound before drive_read or drive_write. The trace path is shared state as well,
// swapped here and restored by the destructor.
trace_to::trace_to(const std::string& path)
    : previous_(std::exchange(drives_of_run().trace, path)) {}
// Scopes that nest restore in reverse order, so each one puts back the path that held when it
// began.
trace_to::~trace_to() {
    drives_of_run().trace = previous_;
}

std::vector<std::uint8_t> sector_pattern(int cylinder, int head, int record, std::size_t size,
                                         int seed) {
    std::vector<std::uint8_t> data(size);
    // Cylinder, head and record are packed into one number, distinct as long as records stay below
    // 64: cylinder 1, head 0, record 2 gives 2 * 64 + 2 = 130. The arithmetic is unsigned, so it
    // may wrap.
    unsigned state = static_cast<unsigned>((cylinder * 2 + head) * 64 + record) * 2654435761u +
                     static_cast<unsigned>(seed) * 40503u + 1u;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The byte is taken from bits 16 to 23, because the low bits of such a generator repeat
        // after short periods.
        data[i] = static_cast<std::uint8_t>(state >> 16);
    }
    // A byte and its complement can never be equal, so no sector is uniform and compact storage
    // cannot shrink it to one byte. Record 5 starts with 05 FA. The size must be at least 2.
    data[0] = static_cast<std::uint8_t>(record);
    data[1] = static_cast<std::uint8_t>(~record);
    return data;
}

void save_image(const std::string& path, std::string_view format, const disk_image& image,
                sector_storage storage) {
    const image_format* f = image_format_named(format);
    if (f == nullptr) throw std::runtime_error("no format " + std::string(format));
    std::vector<std::uint8_t> bytes = f->write(image, storage);
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

disk_image patterned_odd_diskette() {
    disk_image image = blank_diskette(512, 0);
    // All sectors get their pattern before the odd ones are set up, because this loop would
    // otherwise fill their data again.
    for (image_track& t : image.tracks)
        for (image_sector& s : t.sectors)
            s.data = sector_pattern(t.cylinder, t.head, s.record, s.data.size());
    sector_of(image, 1, 0, 2).deleted = true;
    sector_of(image, 1, 0, 3).data_error = true;
    sector_of(image, 1, 0, 4).deleted = true;
    sector_of(image, 1, 0, 4).data_error = true;
    sector_of(image, 1, 0, 5).has_data = false;
    sector_of(image, 1, 0, 5).data.clear();
    // Only the ID of the sector changes. Since sector_of looks at the cylinder of the track, this
    // sector is still found under 1, 1, 6.
    sector_of(image, 1, 1, 6).cylinder = 9;
    return image;
}

// The reference points into the image's own vectors, so it holds only while the image lives and
// its tracks and sectors are not added to or removed.
image_sector& sector_of(disk_image& image, int cylinder, int head, int record) {
    for (image_track& t : image.tracks)
        if (t.cylinder == cylinder && t.head == head)
            for (image_sector& s : t.sectors)
                if (s.record == record) return s;
    throw std::runtime_error("no such sector in the model");
}

std::uint8_t sectors_for_mode(std::uint8_t mode) {
    return mode == 2 ? 15 : mode == 3 ? 8 : 26;
}

std::uint16_t drive_read(int drive, std::uint8_t mode, int cylinder, int head, int record,
                         std::vector<std::uint8_t>& data, int count) {
    auto device = static_cast<std::uint8_t>(0x20 | drive);
    // The mode set takes 2 in the high byte and the sectors per track in the low byte: mode 2
    // gives 0x20F, mode 3 gives 0x208. When it fails, data is left as the caller had it.
    std::uint16_t status = bios_disk_set_mode(
        test::drives(), device, mode, static_cast<std::uint16_t>(0x200 + sectors_for_mode(mode)));
    if (status != 0) return status;
    // Mode 0x80 stands for 128 bytes and needs its own case, as it is no usable shift count. Modes
    // 1, 2 and 3 give 256, 512 and 1024.
    std::size_t size = std::size_t{128} << (mode == 0x80 ? 0 : mode);
    data.assign(size * static_cast<std::size_t>(count), 0);
    std::uint16_t out = 0;
    return bios_disk_read(test::drives(), device, static_cast<std::uint16_t>(cylinder),
                          static_cast<std::uint8_t>(head), static_cast<std::uint8_t>(record),
                          static_cast<std::uint16_t>(count), data.data(), out);
}

std::uint16_t drive_write(int drive, std::uint8_t mode, int cylinder, int head, int record,
                          std::span<const std::uint8_t> data, int count) {
    // The drive number goes in the low bits of the device byte, so drive B, number 1, is 0x21.
    auto device = static_cast<std::uint8_t>(0x20 | drive);
    std::uint16_t status = bios_disk_set_mode(
        test::drives(), device, mode, static_cast<std::uint16_t>(0x200 + sectors_for_mode(mode)));
    if (status != 0) return status;
    std::uint16_t out = 0;
    // Only the pointer of the span is passed on, so data must hold count whole sectors of the
    // mode's size.
    return bios_disk_write(test::drives(), device, static_cast<std::uint16_t>(cylinder),
                           static_cast<std::uint8_t>(head), static_cast<std::uint8_t>(record),
                           static_cast<std::uint16_t>(count), data.data(), out);
}

std::string disk_error_text(std::uint16_t status, int* exit_code) {
    test::console_outcome outcome = test::capture_console([&] { report_disk_error(status); }, true);
    if (exit_code != nullptr) *exit_code = outcome.code;
    return outcome.err;
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        // The last entry has no colon after it, so it runs to the end of the list. The next start
        // is then past the end, which stops the loop.
        if (end == std::string::npos) end = list.size();
        std::string candidate = list.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::string floptool_identify(const std::string& floptool, const std::string& image,
                              const std::string& format) {
    run_result r = run_program({floptool, "identify", image});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // The flags are the five characters right before the match, so a match nearer than that to
        // the start of the line is passed over. The space after the format name keeps a longer
        // name with the same beginning from matching.
        std::size_t at = line.find(" - " + format + " ");
        if (at != std::string::npos && at >= 5) return line.substr(at - 5, 5);
    }
    return "";
}

std::string libdsk_dump(const std::string& dsktrans, const std::string& home,
                        const std::string& image, const std::string& geometry,
                        const std::vector<std::string>& extra) {
    write_file(home + "/.libdskrc", read_file(source_dir + "/tests/fixtures/libdskrc"));
    std::string raw = home + "/" + geometry + ".raw";
    std::vector<std::string> argv{dsktrans, "-itype", "imd", "-otype", "raw", "-format", geometry};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(image);
    argv.push_back(raw);
    run_result r = run_program(argv, {{"HOME", home}});
    // A failure is recorded without ending the test here. The message shows at most the last 300
    // characters of the error output.
    EXPECT_EQ(r.exit_code, 0) << geometry << ": "
                              << r.err.substr(r.err.size() > 300 ? r.err.size() - 300 : 0);
    return file_exists(raw) ? read_file(raw) : "";
}

bool read_hxc_mfm(const std::string& bytes, hxc_mfm_file& file) {
    auto u8 = [&](std::size_t at) {
        // Going through unsigned char keeps bytes above 7F from turning into huge values by sign
        // extension.
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]));
    };
    auto u16 = [&](std::size_t at) { return u8(at) | u8(at + 1) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The length is checked first, since the last header field read below takes bytes 15 to 18 and
    // so needs 19.
    if (bytes.size() < 19 || bytes.compare(0, 6, "HXCMFM") != 0) return false;
    const std::size_t tracks = u16(7), sides = u8(9), list = u32(15);
    file.bit_rate = static_cast<int>(u16(12));
    file.tracks.clear();
    for (std::size_t k = 0; k < tracks * sides; ++k) {
        // Each list entry has 11 bytes: cylinder in 2, head in 1, size in 4 and offset in 4, low
        // byte first.
        const std::size_t entry = list + 11 * k;
        if (entry + 11 > bytes.size()) return false;
        const std::size_t size = u32(entry + 3), offset = u32(entry + 7);
        // Subtracting after the offset check avoids a sum that could wrap. In a file of 1000 bytes
        // with offset 900, size 100 passes and 101 fails. On failure, file keeps the tracks read
        // so far.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        hxc_mfm_track& t = file.tracks.emplace_back();
        t.cylinder = static_cast<int>(u16(entry));
        t.head = static_cast<int>(u8(entry + 2));
        t.cells.reserve(size * 8);
        // The high bit comes first, so a byte A0 becomes the cells 1, 0, 1, 0, 0, 0, 0, 0.
        for (std::size_t i = 0; i < size; ++i)
            for (int bit = 7; bit >= 0; --bit)
                t.cells.push_back(static_cast<std::uint8_t>((u8(offset + i) >> bit) & 1));
    }
    return true;
}

}  // namespace test
