// Diskette images for the tests of the label area: made with hostdisk-image create, read and
// changed in-process through the virtual drive, or run through build/hostdisk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "index/labels.h"
#include "platform/bios.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace test {

// A new image made by hostdisk-image create with the given options.
inline std::string create_image(const std::string& path, const std::vector<std::string>& options) {
    std::vector<std::string> argv{hostdisk_image_bin, "create", path};
    argv.insert(argv.end(), options.begin(), options.end());
    run_result r = run_program(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return path;
}

// Drive B bound to an image for in-process reads and writes, released (image closed and
// unlocked) and unbound at the end of its scope. The geometry is the image's data sector size.
struct label_drive {
    static constexpr std::int16_t number = 1;  // B
    bound_drive bound;
    label_drive(const std::string& path, std::int16_t sector_size) : bound(number, path) {
        set_geometry_sector_size(sector_size);
    }
};

inline disk_address position_at(std::int32_t cchss) {
    disk_address p;
    p.cchss = cchss;
    disk_address_decode(p);
    return p;
}

inline std::size_t label_sector_length(const disk_address& p) {
    return p.cylinder == 0 && p.head == 0 ? 128 : 256;
}

// A label sector of the bound drive, translated to the PC code.
inline std::string read_label_sector(std::int32_t cchss) {
    disk_address p = position_at(cchss);
    std::uint8_t bytes[1024] = {};
    read_sector(label_drive::number, p, bytes);
    labels_to_pc(bytes, static_cast<std::int32_t>(label_sector_length(p)));
    return std::string(reinterpret_cast<char*>(bytes), label_sector_length(p));
}

// Writes a label sector given in the PC code.
inline void write_label_sector(std::int32_t cchss, std::string pc_code) {
    disk_address p = position_at(cchss);
    labels_to_ebcdic(reinterpret_cast<std::uint8_t*>(pc_code.data()),
                     static_cast<std::int32_t>(pc_code.size()));
    write_sectors(label_drive::number, p, reinterpret_cast<std::uint8_t*>(pc_code.data()), 1);
}

// The image's volume label with the record length code (position 76) and the extension
// indicator (position 65) replaced.
inline void set_volume_label(const std::string& image, std::int16_t sector_size, char code,
                             char indicator) {
    label_drive drive(image, sector_size);
    std::string label = read_label_sector(vol1_sector);
    label[vol1_record_length_code.offset] = code;
    label[vol1_extension_indicator.offset] = indicator;
    write_label_sector(vol1_sector, label);
}

// The lines of a trace file that begin with the given word.
inline std::vector<std::string> trace_lines(const std::string& trace, const std::string& word) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        std::string line = trace.substr(start, end - start);
        if (line.rfind(word + " ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The label sectors in label order for x extension cylinders, as CCHSS numbers.
inline std::vector<std::int32_t> label_sectors(int extension_cylinders) {
    std::vector<std::int32_t> sectors;
    for (int s = 8; s <= 26; ++s) sectors.push_back(s);
    for (int c = 0; c <= extension_cylinders; ++c)
        for (int h = c == 0 ? 1 : 0; h <= 1; ++h)
            for (int s = 1; s <= 26; ++s) sectors.push_back(c * 1000 + h * 100 + s);
    return sectors;
}

struct hostdisk_run {
    run_result result;
    std::string trace;  // HOSTDISK_TRACE of the run
};

// build/hostdisk on one small source file, drive B bound to the image, with a trace.
inline hostdisk_run run_hostdisk_on(const std::string& image,
                                    const std::vector<std::string>& options,
                                    const std::string& input = "") {
    std::string dir = make_temp_dir();
    write_file(dir + "/FOO.TXT", "HELLO\r\n");
    std::vector<std::string> argv{hostdisk_bin, dir + "/*.TXT", "b:"};
    argv.insert(argv.end(), options.begin(), options.end());
    hostdisk_run run;
    run.result = run_program(argv,
                             {{"HOSTDISK_B", image},
                              {"HOSTDISK_TRACE", dir + "/trace"},
                              {"KC", "<unset>"},
                              {"HOSTDISK_CONSOLE", "sjis"}},
                             input);
    run.trace = file_exists(dir + "/trace") ? read_file(dir + "/trace") : "";
    return run;
}

// The reads that follow console_call 1: the load of the label sectors.
inline std::vector<std::string> reads_of_load(const std::string& trace) {
    std::size_t at = trace.find("console_call 1\n");
    if (at == std::string::npos) return {};
    return trace_lines(trace.substr(at), "read");
}

}  // namespace test
