// SPDX-License-Identifier: MIT
// The virtual drive through the disk BIOS: every status it gives, and what the user reads
// for it.
#include "drive/floppy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "console/messages.h"
#include "drive/bios.h"
#include "drive/disk_status.h"
#include "host/drives.h"
#include "image/image_formats.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

// Builds small diskette images in a model, saves them as D88 or IMD files, binds the file to a
// drive unit and compares the BIOS answers with the model. Statuses go through `message` and the
// constants below it to the text that the user reads. The `Drive` tests run once per format, while
// the plain tests cover one format or loop over both themselves. The image must be saved before
// the drive is bound to it. Tests that write bind the file in an inner block where a later binding
// or the finished file is to be looked at.
constexpr int drive_b = 1;

// Takes bit numbers of the status word, not masks, and joins their texts in the order given.
// Status 0x8014 has bits 2 (0x04) and 4 (0x10) set, so its text is `message({2, 4})`.
std::string message(std::initializer_list<int> bits) {
    std::string m = text::disk_error_begin;
    for (int bit : bits) m += disk_status::details[bit].message;
    return m + text::disk_error_end;
}
const std::string not_ready = message({0});
const std::string write_protected = message({1});
const std::string record_not_found = message({3});
const std::string crc_error = message({4});
const std::string data_lost = message({5});
// This text does not come from the table of bits. Status 0x0002, without the high bit, reads as a
// wrong drive number, while 0x8002 with the same low bit reads as write protected.
const std::string drive_number =
    std::string(text::disk_error_begin) + text::disk_error_drive_number + text::disk_error_end;

// A 512-byte diskette whose every sector holds its own pattern, with the odd sectors of
// cylinder 1 and 2.
disk_image odd_diskette() {
    // Tracks lie in the order cylinder, then head, so the index is 2 * cylinder + head:
    // `tracks[4]` is cylinder 2 head 0 and `tracks[5]` is cylinder 2 head 1. The tests below rely
    // on these exact oddities, so a change here changes their expected statuses.
    disk_image image = test::patterned_odd_diskette();
    image.tracks.back().mode = recording::fm;  // cylinder 76 head 1: 512-byte sectors, but FM
    for (image_sector& s : image.tracks.back().sectors) s.mode = recording::fm;
    image.tracks[4].sectors.push_back(image.tracks[4].sectors[2]);  // cylinder 2 head 0: R 3 twice
    image.tracks[5].sectors.pop_back();                             // cylinder 2 head 1: no R 15
    return image;
}

// `dir` is initialised before the constructor body runs, so the path can be built from it there.
// The default name has no extension, which leaves the drive only the file's content to tell the
// format by.
struct fixture {
    std::string dir = test::make_temp_dir();
    std::string path;
    fixture(std::string_view format, const disk_image& image, const char* name = "disk") {
        path = dir + "/" + name;
        test::save_image(path, format, image);
    }
};

// The parameter is the format's name, handed to `fixture` through `GetParam()`.
class Drive : public testing::TestWithParam<const char*> {};

// `status` and `delivered` are separate because an error status does not mean an empty buffer: a
// deleted mark or a data error is reported together with the bytes, a sector that is not found
// gives none.
struct read_case {
    const char* what;
    std::uint8_t mode;
    int cylinder, head, record;
    std::uint16_t status;
    bool delivered;  // the sector's bytes reach the buffer
};

TEST_P(Drive, ReadStatusesAndTheirMessages) {
    disk_image image = odd_diskette();
    fixture f(GetParam(), image);
    test::bound_drive bound(test::drives(), drive_b, f.path);
    // The expected statuses are 0x8000 plus the bits that apply: 0x04 for a deleted mark, 0x10 for
    // a data error, 0x08 for a sector not found. Mode, cylinder, head and record must all match
    // exactly one sector. Mode 0x03 asks for 1024 bytes where R 1 has 512, so it ends as 0x8008
    // although the number exists.
    const read_case cases[] = {
        {"a plain sector", 0x02, 1, 0, 1, 0x0000, true},
        {"cylinder 0 head 0, FM", 0x80, 0, 0, 7, 0x0000, true},
        {"cylinder 0 head 1", 0x01, 0, 1, 26, 0x0000, true},
        {"deleted data mark", 0x02, 1, 0, 2, 0x8004, true},
        {"data error", 0x02, 1, 0, 3, 0x8010, true},
        {"deleted and data error", 0x02, 1, 0, 4, 0x8014, true},
        {"an ID without data", 0x02, 1, 0, 5, 0x8008, false},
        {"no such sector", 0x02, 1, 0, 16, 0x8008, false},
        {"another size code", 0x03, 1, 0, 1, 0x8008, false},
        {"another recording", 0x02, 76, 1, 1, 0x8008, false},
        {"an ID naming another cylinder", 0x02, 1, 1, 6, 0x8008, false},
        {"the same ID twice", 0x02, 2, 0, 3, 0x8008, false},
        {"next to the twice", 0x02, 2, 0, 4, 0x0000, true},
        {"missing at the end of a track", 0x02, 2, 1, 15, 0x8008, false},
        {"cylinder 77", 0x02, 77, 0, 1, 0x8008, false},
        {"head 2", 0x02, 1, 2, 1, 0x8008, false},
        {"an unknown mode", 0x07, 1, 0, 1, 0x8008, false},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh buffer for each case, so that bytes of the case before cannot pass for delivered
        // ones.
        std::vector<std::uint8_t> data;
        EXPECT_EQ(test::drive_read(drive_b, c.mode, c.cylinder, c.head, c.record, data), c.status);
        if (c.delivered) {
            EXPECT_EQ(data, test::sector_of(image, c.cylinder, c.head, c.record).data);
        }
        // The sector seen in place (MFM only): its bytes exactly where the read is clean.
        std::span<const std::uint8_t> view = floppy_sector_view(
            test::drives(), drive_b, c.mode, static_cast<std::uint16_t>(c.cylinder),
            static_cast<std::uint8_t>(c.head), static_cast<std::uint8_t>(c.record));
        // Status 0 alone is not enough: the FM case with mode 0x80 reads cleanly, yet its view
        // must be empty. Views are expected for modes 1 to 3 only, and a deleted mark or data
        // error empties them too.
        bool clean = c.status == 0 && c.mode >= 1 && c.mode <= 3;
        EXPECT_EQ(std::vector<std::uint8_t>(view.begin(), view.end()),
                  clean ? data : std::vector<std::uint8_t>{});
    }
    // A deleted mark alone is no error to the user: no text, and the code stays -1. Together with
    // a data error its text does appear, ahead of the data error's.
    int code = 0;
    EXPECT_EQ(test::disk_error_text(0x8004, &code), "");
    EXPECT_EQ(code, -1);
    EXPECT_EQ(test::disk_error_text(0x8008, &code), record_not_found);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(test::disk_error_text(0x8010), crc_error);
    EXPECT_EQ(test::disk_error_text(0x8014), message({2, 4}));
}

// Sector i of the block carries pattern i, so reading a sector back shows which position of the
// block landed there. The first write checks that a run with one missing sector leaves the file
// untouched, the later ones that a good run crosses heads and cylinders in order.
TEST_P(Drive, WritesLandInOrderAndClearMarks) {
    disk_image image = odd_diskette();
    fixture f(GetParam(), image);
    {
        test::bound_drive bound(test::drives(), drive_b, f.path);
        // 40 sectors from cylinder 1 head 1 sector 10: the rest of that track, both tracks of
        // cylinder 2 ... except that cylinder 2 head 1 has no sector 15: nothing is written.
        std::vector<std::uint8_t> block;
        for (int i = 0; i < 40; ++i) {
            auto s = test::sector_pattern(i, 0, 0, 512, 7);
            block.insert(block.end(), s.begin(), s.end());
        }
        // Taken ahead of the write that must fail. That write would need 6 sectors of cylinder 1
        // head 1, 15 of cylinder 2 head 0 and then 15 of cylinder 2 head 1, where R 15 is missing,
        // so it must be refused before its first sector is stored.
        std::string before = test::read_file(f.path);
        EXPECT_EQ(test::drive_write(drive_b, 0x02, 1, 1, 10, block, 40), 0x8008);
        EXPECT_EQ(test::first_difference(before, test::read_file(f.path)), "");
        // Within what is there: 6 sectors of cylinder 1 head 1, 15 of cylinder 3 head 0, ...
        EXPECT_EQ(test::drive_write(drive_b, 0x02, 3, 0, 10, block, 25), 0x0000);
        // R 2, 3 and 4 carry the deleted mark, the data error and both. Writing them must leave
        // plain sectors that read with status 0 afterwards.
        EXPECT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 2, block, 3), 0x0000);
    }
    test::bound_drive again(test::drives(), drive_b, f.path);  // as the next run finds it
    for (auto [c, h, r] : std::vector<std::tuple<int, int, int>>{
             {3, 0, 10}, {3, 0, 15}, {3, 1, 1}, {3, 1, 15}, {4, 0, 1}, {4, 0, 4}}) {
        // Position in the block of 25: R 10 to 15 of cylinder 3 head 0 are 0 to 5, the 15 sectors
        // of head 1 are 6 to 20, and R 1 to 4 of cylinder 4 head 0 are 21 to 24. For cylinder 3
        // head 1 R 15 this gives 6 + 15 - 1 = 20.
        int index = c == 3 && h == 0 ? r - 10 : c == 3 ? 6 + r - 1 : 21 + r - 1;
        std::vector<std::uint8_t> data;
        EXPECT_EQ(test::drive_read(drive_b, 0x02, c, h, r, data), 0x0000) << c << h << r;
        EXPECT_EQ(data, test::sector_pattern(index, 0, 0, 512, 7)) << c << h << r;
    }
    std::vector<std::uint8_t> data;
    EXPECT_EQ(test::drive_read(drive_b, 0x02, 4, 0, 5, data), 0x0000);
    EXPECT_EQ(data, test::sector_of(image, 4, 0, 5).data);  // behind the 25
    for (int r = 2; r <= 4; ++r) {                          // marks and flags gone
        EXPECT_EQ(test::drive_read(drive_b, 0x02, 1, 0, r, data), 0x0000);
        EXPECT_EQ(data, test::sector_pattern(r - 2, 0, 0, 512, 7));
    }
}

// A missing file and a file that is no usable image look the same to the caller: not ready.
// Setting the mode answers 0x0001 without the high bit, the transfers and the flush 0x8001, and
// both values lead to the same text.
TEST_P(Drive, NoDiskette) {
    std::string dir = test::make_temp_dir();
    std::vector<std::uint8_t> data(512, 1);
    struct bound_case {
        const char* what;
        std::string content;  // "" = no file at all
    };
    std::string d88_cut(0x100, '\0');  // a D88 header with its track table cut short
    d88_cut[0x1B] = 0x20;
    for (const bound_case& c : {bound_case{"no file", ""}, bound_case{"not an image", "hello\n"},
                                bound_case{"an empty file", std::string("\0", 0)},
                                bound_case{"a D88 cut in its header", d88_cut},
                                bound_case{"an IMD header without its end", "IMD 1.18: 01/"}}) {
        SCOPED_TRACE(c.what);
        // The label doubles as the file name, which gives each case a path of its own in the
        // shared directory.
        std::string path = dir + "/" + c.what;
        // The label decides whether a file is made, not the content, because the empty file has no
        // content either but must exist. Comparing with a `std::string` compares the characters
        // and not the pointers.
        if (c.what != std::string("no file")) test::write_file(path, c.content);
        test::bound_drive bound(test::drives(), drive_b, path);
        EXPECT_EQ(bios_disk_set_mode(test::drives(), 0x21, 0x02, 0x020F), 0x0001);
        std::uint16_t out = 0;
        EXPECT_EQ(bios_disk_read(test::drives(), 0x21, 1, 0, 1, 1, data.data(), out), 0x8001);
        EXPECT_EQ(bios_disk_write(test::drives(), 0x21, 1, 0, 1, 1, data.data(), out), 0x8001);
        EXPECT_EQ(bios_disk_flush(test::drives(), 0x21), 0x8001);
        // Failed calls must leave no trace: a write to a missing file does not create it, and a
        // file that is not an image keeps its bytes.
        if (c.what == std::string("no file")) {
            EXPECT_FALSE(test::file_exists(path));
        } else {
            EXPECT_EQ(test::read_file(path), c.content);
        }
    }
    EXPECT_EQ(test::disk_error_text(0x0001), not_ready);
    EXPECT_EQ(test::disk_error_text(0x8001), not_ready);
}

// Device codes are 0x20 plus the unit, so 0x22 is unit 2. An unbound unit, an unknown device code
// and a unit bound to a directory all answer 0x0002, for transfers too, unlike the 0x8001 of a
// floppy unit without a usable diskette.
TEST(DriveLetters, NotAFloppyDrive) {
    std::string dir = test::make_temp_dir();
    // The path is cleared first and the drives released after it, so that unit 2 starts unbound
    // whatever was bound to it earlier in the process.
    drives_of_run().paths[2].clear();
    bios_release_drives(test::drives());
    std::vector<std::uint8_t> data(512);
    std::uint16_t out = 0;
    EXPECT_EQ(bios_disk_set_mode(test::drives(), 0x22, 0x02, 0x020F), 0x0002);  // unbound
    EXPECT_EQ(bios_disk_read(test::drives(), 0x22, 1, 0, 1, 1, data.data(), out), 0x0002);
    EXPECT_EQ(bios_disk_set_mode(test::drives(), 0x30, 0x02, 0x020F),
              0x0002);  // no such device code
    {
        test::bound_drive bound(test::drives(), 2, dir);  // a directory
        EXPECT_EQ(bios_disk_set_mode(test::drives(), 0x22, 0x02, 0x020F), 0x0002);
        EXPECT_EQ(bios_disk_write(test::drives(), 0x22, 1, 0, 1, 1, data.data(), out), 0x0002);
    }
    EXPECT_EQ(test::disk_error_text(0x0002), drive_number);
}

TEST_P(Drive, DamagedImageIsReadButNeverWritten) {
    disk_image image = odd_diskette();
    fixture f(GetParam(), image);
    std::string whole = test::read_file(f.path);
    // Cut in the middle of cylinder 40: what comes before is still there.
    std::size_t cut = whole.size() / 2 + 100;
    // The shortened file is put in place before the drive is bound, so the drive meets the damage
    // when it opens the image.
    test::write_file(f.path, whole.substr(0, cut));
    test::bound_drive bound(test::drives(), drive_b, f.path);
    std::vector<std::uint8_t> data;
    EXPECT_EQ(test::drive_read(drive_b, 0x02, 3, 1, 7, data), 0x0000);
    EXPECT_EQ(data, test::sector_of(image, 3, 1, 7).data);
    // A sector behind the cut counts as not found and the diskette as a whole stays ready. The
    // write that follows is refused as write protected, even though its sector lies before the cut
    // and has just been read.
    EXPECT_EQ(test::drive_read(drive_b, 0x02, 70, 0, 1, data), 0x8008);
    EXPECT_EQ(test::drive_write(drive_b, 0x02, 3, 1, 7, data), 0x8002);
    EXPECT_EQ(test::first_difference(whole.substr(0, cut), test::read_file(f.path)), "");
}

// Each `TEST_P` of `Drive` runs once for each name here, so a further format needs its name added.
INSTANTIATE_TEST_SUITE_P(BothFormats, Drive, testing::Values("d88", "imd"));

// What the drive must answer for a read with the mode at the position, from the model: the one
// sector with that ID in MFM on the track, with a data field of its size, and its marks.
std::uint16_t expected_read(const disk_image& image, std::uint8_t mode, int c, int h, int r) {
    const image_track* track = nullptr;
    for (const image_track& t : image.tracks)
        if (t.cylinder == c && t.head == h) {
            // Two tracks with the same cylinder and head leave no single answer, so the model
            // calls the sector not found.
            if (track != nullptr) return 0x8008;
            track = &t;
        }
    if (track == nullptr) return 0x8008;
    const image_sector* found = nullptr;
    for (const image_sector& s : track->sectors)
        if (s.cylinder == c && s.head == h && s.record == r && s.size_code == mode &&
            s.mode == recording::mfm) {
            // A second match is not found either, even when both copies hold the same bytes, as
            // with R 12 of cylinder 40.
            if (found != nullptr) return 0x8008;
            found = &s;
        }
    // The ID may be there while the data is missing or of another length: a 100-byte field under
    // size code 2, which stands for 512 bytes, counts as not found.
    if (found == nullptr || !found->has_data || found->data.size() != sector_bytes(mode))
        return 0x8008;
    // The high bit is set only when there is something to report: a deleted mark with a data error
    // gives 0x8000 | 0x04 | 0x10 = 0x8014, a clean sector plain 0.
    std::uint16_t bits = (found->deleted ? 0x04 : 0) | (found->data_error ? 0x10 : 0);
    return bits == 0 ? 0 : static_cast<std::uint16_t>(0x8000 | bits);
}

// A D88's data tracks are indexed when the drive first looks at them: they answer every read
// as the model says, odd sectors too, and writes to them, also one that runs on from a track
// looked at before into one that is not, land where a whole index puts them.
TEST(DriveD88, TracksFirstUsedAfterTheOpenAnswerAsTheModelSays) {
    std::string dir = test::make_temp_dir();
    std::string path = test::formatted_diskette({.sector_size = 512, .path = dir + "/d.d88"}).path;
    std::string formatted = test::read_file(path);
    disk_image image;
    ASSERT_TRUE(image_format_named("d88")->read(
        std::span(reinterpret_cast<const std::uint8_t*>(formatted.data()), formatted.size()),
        image));
    // Each data sector gets bytes made from its own address, so a read from the wrong place shows.
    // Cylinder 0 keeps what formatting put there, which includes the label that the first read
    // below fetches.
    for (image_track& t : image.tracks)
        if (t.cylinder > 0)
            for (image_sector& s : t.sectors)
                s.data = test::sector_pattern(t.cylinder, t.head, s.record, s.data.size());
    // Index 80 is 2 * 40 + 0. On this track `sectors[n]` is R n + 1 until the swap, so the lines
    // below touch R 2 to R 7, then R 9, R 10 and R 12.
    image_track& odd = image.tracks[80];  // cylinder 40 head 0
    odd.sectors[1].deleted = true;
    odd.sectors[2].data_error = true;
    odd.sectors[3].deleted = odd.sectors[3].data_error = true;
    odd.sectors[4].has_data = false;
    odd.sectors[5].data.resize(100);  // R 6: a data field of another length
    odd.sectors[6].cylinder = 9;
    std::swap(odd.sectors[8], odd.sectors[9]);  // out of order: R 10 before R 9
    odd.sectors.push_back(odd.sectors[11]);     // R 12 twice
    image.tracks[83].sectors.pop_back();        // cylinder 41 head 1: no R 15
    test::save_image(path, "d88", image);
    {
        test::bound_drive bound(test::drives(), drive_b, path);
        std::vector<std::uint8_t> data;
        // This read opens the image through cylinder 0 alone, so the data tracks are still unused
        // when the loops reach them.
        ASSERT_EQ(test::drive_read(drive_b, 0x80, 0, 0, 7, data), 0x0000);  // VOL1: the open
        // Only mode 2 fits these 512-byte sectors, so modes 1 and 3 must find nothing, and mode 1
        // is the first to look at each track. R 0, 16 and 17 lie outside the 15 sectors, and
        // cylinders 39 and 42 are undamaged neighbours.
        for (std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}})
            for (int c = 39; c <= 42; ++c)
                for (int h = 0; h < 2; ++h)
                    for (int r = 0; r <= 17; ++r) {
                        SCOPED_TRACE(testing::Message() << "mode " << int{mode} << " at " << c
                                                        << "/" << h << "/" << r);
                        std::uint16_t want = expected_read(image, mode, c, h, r);
                        ASSERT_EQ(test::drive_read(drive_b, mode, c, h, r, data), want);
                        // These four statuses deliver bytes. For 0x8008 the buffer is not looked
                        // at.
                        if (want == 0 || want == 0x8004 || want == 0x8010 || want == 0x8014) {
                            EXPECT_EQ(data, test::sector_of(image, c, h, r).data);
                        }
                    }
        // The data area's first track, then from the end of one first used now into the next.
        std::vector<std::uint8_t> block;
        for (int i = 0; i < 4; ++i) {
            auto s = test::sector_pattern(i, 1, 1, 512, 3);
            block.insert(block.end(), s.begin(), s.end());
        }
        ASSERT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 1, block), 0x0000);
        // Four sectors from R 14 of cylinder 50 head 1 fill R 14 and 15 and run on into R 1 and 2
        // of cylinder 51 head 0, a track that nothing has used yet.
        ASSERT_EQ(test::drive_write(drive_b, 0x02, 50, 1, 14, block, 4), 0x0000);
        ASSERT_EQ(test::drive_write(drive_b, 0x02, 40, 0, 3, block), 0x0000);  // the data error
        EXPECT_EQ(bios_disk_flush(test::drives(), 0x20 | drive_b), 0x0000);
    }
    // Does to the model what a write must do to the file: new data, and both marks cleared. The
    // calls below mirror the three writes above sector by sector, so a write added there needs its
    // `put` here.
    auto put = [&](int c, int h, int r, int i) {
        image_sector& s = test::sector_of(image, c, h, r);
        s.data = test::sector_pattern(i, 1, 1, 512, 3);
        s.deleted = s.data_error = false;
    };
    put(1, 0, 1, 0);
    put(50, 1, 14, 0);
    put(50, 1, 15, 1);
    put(51, 0, 1, 2);
    put(51, 0, 2, 3);
    put(40, 0, 3, 0);
    std::vector<std::uint8_t> expected =
        image_format_named("d88")->write(image, sector_storage::full);
    EXPECT_EQ(test::first_difference(std::string(expected.begin(), expected.end()),
                                     test::read_file(path)),
              "");
}

// The protection is part of the image and not a file permission. Reading stays possible, and the
// refusal comes ahead of the search for the sector: R 16, which does not exist, answers 0x8002 and
// not 0x8008.
TEST(DriveD88, WriteProtectedImage) {
    disk_image image = odd_diskette();
    image.write_protected = true;
    fixture f("d88", image);
    std::string before = test::read_file(f.path);
    test::bound_drive bound(test::drives(), drive_b, f.path);
    std::vector<std::uint8_t> data;
    EXPECT_EQ(test::drive_read(drive_b, 0x02, 1, 0, 1, data), 0x0000);
    EXPECT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 1, data), 0x8002);
    EXPECT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 16, data), 0x8002);  // protection first
    EXPECT_EQ(test::first_difference(before, test::read_file(f.path)), "");
    EXPECT_EQ(test::disk_error_text(0x8002), write_protected);
}

TEST(DriveD88, MarksAreClearedInTheFile) {
    disk_image image = odd_diskette();
    fixture f("d88", image);
    test::bound_drive bound(test::drives(), drive_b, f.path);
    auto data = test::sector_pattern(5, 5, 5, 512);
    // R 4 starts with both the deleted mark and the data error, so this one write has to clear two
    // separate bytes.
    ASSERT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 4, data), 0x0000);
    // While the run goes on, the file already holds the sector, with mark and status 0.
    disk_image now;
    // The file is read while the drive is still bound and without a flush, so the write itself
    // must have brought the bytes there.
    std::string bytes = test::read_file(f.path);
    std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
    ASSERT_TRUE(image_format_named("d88")->read(file, now));
    const image_sector& s = test::sector_of(now, 1, 0, 4);
    EXPECT_EQ(s.data, data);
    // `record_offset` is the start of the sector's header in the file as the reader found it.
    // Bytes 7 and 8 of a D88 sector header are the deleted mark and the status.
    EXPECT_EQ(file[s.record_offset + 7], 0);
    EXPECT_EQ(file[s.record_offset + 8], 0);
    EXPECT_EQ(file.size(), test::read_file(f.path).size());
}

// Every sector of every kind of diskette written and read back, by this run and the next.
TEST(DriveRoundTrip, WholeDiskettesInBothFormatsAndEverySize) {
    std::string dir = test::make_temp_dir();
    for (const char* format : {"d88", "imd"}) {
        for (int size : {256, 512, 1024}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(size));
            std::string path = dir + "/" + std::to_string(size) + "." + format;
            test::blank_diskette_file({.sector_size = size, .format = format, .path = path});
            auto mode = static_cast<std::uint8_t>(size == 256 ? 1 : size == 512 ? 2 : 3);
            int per_track = test::sectors_for_mode(mode);
            // The counters are compared as a difference, since earlier tests in the same process
            // may have raised them. The second reading waits until the inner block has ended the
            // binding.
            floppy_counters before = floppy_counters_now();
            {
                test::bound_drive bound(test::drives(), drive_b, path);
                // Cylinder 0 has the same layout for each sector size: 26 sectors of 128 bytes in
                // FM on head 0 and 26 of 256 bytes on head 1.
                for (int r = 1; r <= 26; ++r) {
                    ASSERT_EQ(test::drive_write(drive_b, 0x80, 0, 0, r,
                                                test::sector_pattern(0, 0, r, 128)),
                              0);
                    ASSERT_EQ(test::drive_write(drive_b, 0x01, 0, 1, r,
                                                test::sector_pattern(0, 1, r, 256)),
                              0);
                }
                for (int c = 1; c < 77; ++c) {  // one write per cylinder, both heads
                    // Filled in the order in which a write runs on: all records of head 0, then
                    // those of head 1. At 512 bytes this is 2 * 15 = 30 sectors, or 15360 bytes in
                    // one call.
                    std::vector<std::uint8_t> block;
                    for (int h = 0; h < 2; ++h)
                        for (int r = 1; r <= per_track; ++r) {
                            auto s = test::sector_pattern(c, h, r, static_cast<std::size_t>(size));
                            block.insert(block.end(), s.begin(), s.end());
                        }
                    ASSERT_EQ(test::drive_write(drive_b, mode, c, 0, 1, block, 2 * per_track), 0);
                }
            }
            floppy_counters after = floppy_counters_now();
            // The IMD was made with its blank sectors kept as one byte: written anew once.
            EXPECT_EQ(after.rewrites - before.rewrites, std::string(format) == "imd" ? 1 : 0);
            test::bound_drive next_run(test::drives(), drive_b, path);
            std::vector<std::uint8_t> data;
            for (int c = 0; c < 77; ++c)
                for (int h = 0; h < 2; ++h) {
                    // Repeats the layout used for writing: the chosen mode from cylinder 1 on, and
                    // on cylinder 0 mode 0x80 for head 0 and 0x01 for head 1.
                    std::uint8_t m = c > 0 ? mode : h == 0 ? 0x80 : 0x01;
                    int n = c > 0 ? per_track : 26;
                    for (int r = 1; r <= n; ++r) {
                        ASSERT_EQ(test::drive_read(drive_b, m, c, h, r, data), 0) << c << h << r;
                        ASSERT_EQ(data, test::sector_pattern(c, h, r, data.size())) << c << h << r;
                    }
                }
        }
    }
}

// Failures come back as errno values. A refused size or format must leave no file behind, and an
// existing file is replaced only when the last argument is true.
TEST(PhysicalFormat, RefusesBadArgumentsAndExistingFiles) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/new.d88";
    EXPECT_EQ(physical_format(path, "d88", 128, 0xE5, false), EINVAL);
    EXPECT_EQ(physical_format(path, "td0", 256, 0xE5, false), EINVAL);
    EXPECT_FALSE(test::file_exists(path));
    test::write_file(path, "keep me");
    EXPECT_EQ(physical_format(path, "d88", 256, 0xE5, false), EEXIST);
    EXPECT_EQ(test::read_file(path), "keep me");
    EXPECT_EQ(physical_format(path, "d88", 256, 0x00, true), 0);
    // The size follows from the layout: a header of 688 bytes, 26 * (16 + 128) = 3744 for cylinder
    // 0 head 0, and 153 tracks of 26 * (16 + 256) = 7072 each, where 16 is the header of a sector.
    // 688 + 3744 + 1082016 = 1086448.
    EXPECT_EQ(test::read_file(path).size(), 1086448u);
    EXPECT_EQ(physical_format(dir + "/no/such/dir.imd", "imd", 256, 0xE5, false), ENOENT);
}

}  // namespace
