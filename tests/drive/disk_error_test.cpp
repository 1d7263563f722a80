// SPDX-License-Identifier: MIT
// The disk error report and the drive type check, as the user sees them.
#include "drive/disk_error.h"

#include <gtest/gtest.h>

#include <string>

#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "drive/bios.h"
#include "drive/drive_type.h"
#include "driver/end_message.h"
#include "host/drives.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

// Frames the expected text so that a row lists only the part its status decides; with an empty
// middle it gives the bare frame, which is what 0x8000 must print.
std::string between(const std::string& middle) {
    return std::string(text::disk_error_begin) + middle + text::disk_error_end;
}

// Bits of the low byte add their messages from lowest to highest, so 0x8014 gives the deleted mark
// (04h) before the CRC message (10h). Bit 02h depends on the rest of the status: 0x0002 alone
// expects the drive number message, while 0x8002 and 0x0003 expect write protected.
TEST(DiskError, EachStatusPrintsItsMessagesInBitOrder) {
    struct row {
        std::uint16_t status;
        std::string output;
        // -1 goes with the one row that prints nothing; a reported status expects 1.
        int code;
    };
    for (const row& r : {
             row{0x8004, "", -1},
             row{0x0002, between(text::disk_error_drive_number), 1},
             row{0x8002, between(text::disk_error_write_protected), 1},
             row{0x0003,
                 between(std::string(text::disk_error_not_ready) +
                         text::disk_error_write_protected),
                 1},
             row{0x8014, between(std::string(text::disk_error_deleted_mark) + text::disk_error_crc),
                 1},
             row{0x8000, between(""), 1},
             row{0x0004, between(text::disk_error_deleted_mark),
                 1},  // 04h without 80h is no success
             row{0x8020, between(text::disk_error_data_lost), 1},
             row{0x0240, between(text::disk_error_time_over), 1},  // the high byte is not looked at
             row{0x80FF,
                 between(std::string(text::disk_error_not_ready) +
                         text::disk_error_write_protected + text::disk_error_deleted_mark +
                         text::disk_error_record_not_found + text::disk_error_crc +
                         text::disk_error_data_lost + text::disk_error_time_over +
                         text::disk_error_dma),
                 1},
         }) {
        // Starts at 0, which no row expects, so a helper that leaves it unset fails the
        // comparison.
        int code = 0;
        EXPECT_EQ(test::disk_error_text(r.status, &code), r.output) << std::hex << r.status;
        EXPECT_EQ(code, r.code) << std::hex << r.status;
    }
}

// The end of the program says why: the status and the sector, for a front end's own words;
// the report itself writes nothing.
TEST(DiskError, TheEndCarriesTheStatusAndThePosition) {
    std::string err;
    console_capture(&err);
    try {
        // The report leaves by throwing, so the next line runs only if it returned. The second
        // argument must come back as the position of the end.
        report_disk_error(0x8014, 1003);
        ADD_FAILURE() << "no end";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(end.reason, end_reason::disk_error);
        EXPECT_EQ(end.status, 0x8014);
        EXPECT_EQ(end.position, 1003);
    }
    // Detaches the console from the local string before that string goes out of scope.
    console_capture(nullptr);
    EXPECT_EQ(err, "");
}

// The bytes on a Shift-JIS console: ESC sequences and the full-width letters of CRC.
TEST(DiskError, ShiftJisBytesOnTheConsole) {
    std::string err;
    // The variable is set before the encoding is reset, and removed before the second reset below,
    // so that later tests in this process do not keep the Shift-JIS choice.
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_reset_encoding();
    console_capture(&err);
    try {
        report_disk_error(0x8010);
        ADD_FAILURE() << "no end";
    } catch (const program_end& end) {
        // The words are written here from the caught end, so the capture must still be on.
        console_end_message(end);
    }
    console_capture(nullptr);
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();
    EXPECT_EQ(err, "\n\033[1m" + test::iconv_to_sjis("ＣＲＣエラー.\n") + "\033[0m");
}

// The drive table is shared by the whole process, so its paths are emptied before and after each
// test. An empty path is an unbound drive, and the index is the drive number: 0 for A:, 15 for P:.
class DriveType : public testing::Test {
  protected:
    std::string dir = test::make_temp_dir();
    void SetUp() override {
        for (std::string& path : drives_of_run().paths) path.clear();
    }
    void TearDown() override { SetUp(); }
    // Gives the error text and the end code; a drive that passes yields an empty text and -1.
    std::pair<std::string, int> check(std::int16_t drive) {
        test::console_outcome outcome =
            test::capture_console([drive] { check_drive_type(drive); }, true);
        return {outcome.err, outcome.code};
    }
};

// A drive's entry lies at 30h + 2 * drive, so P: is at 30h + 30 = 4Eh. It is 0 for a path that can
// be an image, existing or not, and nonzero for a directory or an unbound drive.
TEST_F(DriveType, SystemInformationFromTheBindings) {
    test::write_file(dir + "/a.d88", "");
    drives_of_run().paths[0] = (dir + "/a.d88");     // an image file
    drives_of_run().paths[1] = (dir + "/none.imd");  // a diskette not there yet
    drives_of_run().paths[2] = dir;                  // a directory
    drives_of_run().paths[15] = (dir + "/p.d88");
    std::uint8_t buffer[210];
    // The nonzero fill shows that the zeros checked below were really written, and it marks the
    // ten bytes past the 200 that the call may fill.
    std::fill(std::begin(buffer), std::end(buffer), 0x5A);
    read_system_information(buffer);
    EXPECT_EQ(buffer[0x30], 0);
    EXPECT_EQ(buffer[0x32], 0);
    EXPECT_NE(buffer[0x34], 0);
    EXPECT_NE(buffer[0x36], 0);  // D: unbound
    EXPECT_EQ(buffer[0x4E], 0);
    EXPECT_EQ(buffer[200], 0x5A);  // 200 bytes and no more
}

TEST_F(DriveType, OnlyA1MbFloppyDrivePasses) {
    drives_of_run().paths[1] = (dir + "/b.d88");
    drives_of_run().paths[2] = dir;
    // This image was never created: a bound path is enough to pass, even with no file there.
    EXPECT_EQ(check(1), std::make_pair(std::string(), -1));
    EXPECT_EQ(check(2), std::make_pair(std::string(text::not_a_1mb_floppy), 1));
    EXPECT_EQ(check(3), std::make_pair(std::string(text::not_a_1mb_floppy), 1));
    // P: is still unbound here and is refused; the same call passes once a path is set, so the
    // check follows the current table.
    EXPECT_EQ(check(15).second, 1);
    drives_of_run().paths[15] = (dir + "/p.imd");  // drive P: the entry at 4Eh
    EXPECT_EQ(check(15).second, -1);
}

}  // namespace
