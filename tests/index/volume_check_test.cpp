// SPDX-License-Identifier: MIT
#include "index/volume_check.h"

#include <gtest/gtest.h>

#include <string>

#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "disk/disk_address.h"
#include "driver/end_message.h"
#include "index/labels.h"
#include "index/test_diskette.h"
#include "support/test_support.h"

namespace {

// One row pairs two label bytes with the expected outcome. The last two fields are compared only
// when exit_code is negative; refused rows just fill them with 0.
struct volume_case {
    char record_length_code;   // position 76
    char extension_indicator;  // position 65
    int exit_code;             // -1: the label passes
    const char* message;       // the message when it does not
    std::int16_t sector_size;
    std::int16_t extension_cylinders;
};

// Every way a volume label passes or is refused, in the order of the tests it goes through.
const volume_case volume_cases[] = {
    {'1', ' ', -1, nullptr, 256, 0},
    {'2', ' ', -1, nullptr, 512, 0},
    {'3', ' ', -1, nullptr, 1024, 0},
    {'0', ' ', -1, nullptr, 1024, 0},
    {'3', '0', -1, nullptr, 1024, 0},
    {'1', '0', -1, nullptr, 256, 0},
    {'1', '1', -1, nullptr, 256, 1},
    {'1', '2', -1, nullptr, 256, 2},
    {'1', '3', -1, nullptr, 256, 3},
    {' ', ' ', 1, text::bad_volume_label, 0, 0},
    {'4', ' ', 1, text::bad_volume_label, 0, 0},
    {'/', ' ', 1, text::bad_volume_label, 0, 0},
    {' ', '9', 1, text::bad_volume_label, 0, 0},  // position 76 is tested first
    {'1', '/', 1, text::bad_extension_indicator, 0, 0},
    {'1', '\0', 1, text::bad_extension_indicator, 0, 0},
    {'1', '4', 1, text::too_many_extensions, 0, 0},
    {'1', 'A', 1, text::too_many_extensions, 0, 0},
    {'1', '\xB1', 1, text::too_many_extensions, 0, 0},  // half-width katakana, an unsigned byte
    {'2', '4', 1, text::too_many_extensions, 0, 0},     // the count before the sector size
    {'2', '1', 1, text::extension_on_other_sector_size, 0, 0},
    {'3', '3', 1, text::extension_on_other_sector_size, 0, 0},
    {'0', '2', 1, text::extension_on_other_sector_size, 0, 0},
};

// Each row gets its own blank label with two bytes changed. A refusal arrives as a program_end
// exception, so code keeps its starting -1 when the label passes, which is the table's mark for
// that.
TEST(VolumeCheck, EveryCaseOfPositions65And76) {
    for (const volume_case& c : volume_cases) {
        SCOPED_TRACE(std::string("76='") + c.record_length_code + "' 65='" + c.extension_indicator +
                     "'");
        std::string label(label_size, ' ');
        label[0] = 'X';  // positions 1-4 are not examined
        // Label positions count from 1 and string indexes from 0, so position 76 is index 75 and
        // position 65 is index 64.
        label[75] = c.record_length_code;
        label[64] = c.extension_indicator;
        // The geometry is shared between rows. Without this reset the row '1', '3' would leave
        // sector size 256 behind, and the refused row after it could not show that the size stays
        // 0.
        test::geometry() = geometry_of_sector_size(0);
        std::string err;
        // Capture has to begin before the check and last until console_end_message has run, so
        // that err holds whatever either of them writes.
        console_capture(&err);
        // No row expects -1 in a passing result, so an output that the check forgets to set fails
        // the comparison.
        std::int16_t size = -1, extensions = -1;
        int code = -1;
        try {
            // The assignment takes place only if the call returns. When it throws, the geometry
            // keeps the sector size 0 set above.
            test::geometry() = check_volume_label_text(
                reinterpret_cast<const std::uint8_t*>(label.data()), size, extensions);
        } catch (const program_end& end) {
            code = end.code;
            EXPECT_EQ(err, "");  // the check says nothing itself
            EXPECT_EQ(end.position, vol1_sector);
            // Printing the caught exception here lets the test compare the message it carries with
            // the table, after the check itself was seen to be silent.
            console_end_message(end);
        }
        // Ending the capture before err goes out of scope keeps the console from writing to a
        // string that no longer exists.
        console_capture(nullptr);
        EXPECT_EQ(code, c.exit_code);
        if (c.exit_code < 0) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(size, c.sector_size);
            EXPECT_EQ(extensions, c.extension_cylinders);
            EXPECT_EQ(test::geometry().sector_size, c.sector_size);
        } else {
            EXPECT_EQ(err, test::iconv_to_sjis(c.message));
            EXPECT_EQ(test::geometry().sector_size, 0);
        }
    }
}

// End to end: build/hostdisk on diskettes whose volume label says so. A label that passes
// shows in the load (45 + 52 x reads); one that fails ends the run with its message alone,
// before anything is written.
TEST(VolumeCheck, EndToEndOnImages) {
    struct row {
        std::string image_size;
        char code, indicator;
        const char* message;  // nullptr: passes
        std::size_t reads;
    };
    // Each extension cylinder adds 52 reads: indicator '2' gives 45 + 52 x 2 = 149 and '3' gives
    // 45 + 52 x 3 = 201, while blank and '0' both stay at 45.
    const row rows[] = {
        {"256", '1', ' ', nullptr, 45},
        {"256", '1', '0', nullptr, 45},
        {"256", '1', '1', nullptr, 97},
        {"256", '1', '2', nullptr, 149},
        {"256", '1', '3', nullptr, 201},
        {"512", '2', ' ', nullptr, 45},
        {"1024", '3', '0', nullptr, 45},
        {"1024", '0', ' ', nullptr, 45},
        {"256", ' ', ' ', text::bad_volume_label, 0},
        {"256", '4', '1', text::bad_volume_label, 0},
        {"256", '1', '4', text::too_many_extensions, 0},
        {"256", '1', 'K', text::too_many_extensions, 0},
        {"256", '1', '/', text::bad_extension_indicator, 0},
        {"512", '2', '1', text::extension_on_other_sector_size, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.image_size + " 76='" + r.code + "' 65='" + r.indicator + "'");
        // A diskette is formatted for each row, so nothing written by an earlier passing run can
        // influence the next one.
        std::string image = test::formatted_diskette({.sector_size = std::stoi(r.image_size)}).path;
        test::set_volume_label(image, static_cast<std::int16_t>(std::stoi(r.image_size)), r.code,
                               r.indicator);
        // The copy is taken after the label was altered, so a later difference can only come from
        // the run itself.
        std::string before = test::read_file(image);
        test::hostdisk_run run = test::run_hostdisk_on(image, {});
        if (r.message != nullptr) {
            EXPECT_EQ(run.result.exit_code, 1);
            EXPECT_EQ(run.result.err, test::iconv_to_sjis(r.message));
            // An empty first_difference means that the two images are equal, which shows that the
            // refused run wrote nothing to the diskette.
            EXPECT_EQ(test::first_difference(before, test::read_file(image)), "");
            EXPECT_EQ(run.trace.find("console_call"), std::string::npos);
        } else {
            EXPECT_EQ(test::reads_of_load(run.trace).size(), r.reads) << run.result.err;
        }
    }
}

}  // namespace
