// SPDX-License-Identifier: MIT
// Helpers of the tests of the label area: the volume label changed in place, the label sectors
// in label order, and runs of build/hostdisk with a trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "index/labels.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace test {

// The image's volume label with the record length code (position 76) and the extension
// indicator (position 65) replaced.
inline void set_volume_label(const std::string& image, std::int16_t sector_size, char code,
                             char indicator) {
    diskette_drive drive(image, sector_size);
    std::string label = drive.label_sector(vol1_sector);
    label[vol1_record_length_code.offset] = code;
    label[vol1_extension_indicator.offset] = indicator;
    drive.write_label_sector(vol1_sector, label);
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
