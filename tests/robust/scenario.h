// SPDX-License-Identifier: MIT
// Whole runs of build/hostdisk on real images, for the robustness tests: a directory of
// source files bound to drive A, a fresh image bound to drive B, and what hostdisk-image then
// finds on the image.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace robust {

// One kind of run: the image format and sector size, and the options after "a:*.* b:".
struct run_setup {
    std::string name;    // for messages: "d88 P", ...
    std::string format;  // "d88" or "imd"
    int sector_size = 256;
    std::vector<std::string> options;
    // With /F the image first gets one data set of its own (OLD), which the format erases.
    bool format_first = false;
    // An IMD whose uniform sectors are stored as one byte (as other tools write them): the
    // first write of other bytes makes the drive write the whole image anew.
    bool compact = false;
    // Many small files (F001.TXT ...) on a diskette with three extension cylinders in place of
    // the four of every other setup, and the least time between two syncs of the run
    // (HOSTDISK_SYNC_INTERVAL, ms; -1 the drive's own), so that a short run has many groups.
    int many_files = 0;
    long sync_interval_ms = -1;
};

// gtest prints a setup by its name.
inline void PrintTo(const run_setup& setup, std::ostream* out) {
    *out << setup.name;
}

// The runs that the tests go through: the three blocking schemes on both formats, and /F.
std::vector<run_setup> standard_setups();
// Runs of many files.
std::vector<run_setup> many_file_setups();

struct workspace {
    std::string dir;
    std::string sources;  // bound to drive A
    std::string image;    // bound to drive B
};

// A new directory with the source files and the image as the run finds it (made by
// hostdisk-image create, and for format_first holding OLD).
workspace make_workspace(const run_setup& setup);

// The names of the source files in the order the run takes them, and the data set names
// they become.
std::vector<std::string> source_names();
std::vector<std::string> data_set_names_of_sources();
std::vector<std::string> data_set_names_of_sources(const run_setup& setup);

// Runs hostdisk "a:*.* b:" with the setup's options; y answers the format question.
test::run_result run_hostdisk(const workspace& w, const run_setup& setup,
                              const test::environment& extra = {});
test::environment hostdisk_environment(const workspace& w, const test::environment& extra = {});
std::vector<std::string> hostdisk_arguments(const run_setup& setup);

// hostdisk-image.
test::run_result image_tool(const std::vector<std::string>& arguments);

// What a diskette holds, as hostdisk-image sees it.
struct diskette_contents {
    bool consistent = false;  // check passed
    std::string problems;     // check's output when it did not, or other failures
    std::map<std::string, std::string> data_sets;  // name -> raw records
};
diskette_contents read_diskette(const std::string& image);

// "" when the contents are consistent and every data set on it is one of the reference's,
// byte for byte; otherwise what is wrong.
std::string compare_with(const diskette_contents& found,
                         const std::map<std::string, std::string>& reference);

// Lines of a text (without their line ends).
std::vector<std::string> lines_of(const std::string& text);

}  // namespace robust
