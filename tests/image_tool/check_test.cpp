// SPDX-License-Identifier: MIT
#include "image_tool/check.h"

#include <gtest/gtest.h>

#include "disk/disk_address.h"
#include "image/image_formats.h"
#include "image_tool/label_builder.h"
#include "image_tool/tool_support.h"
#include "index/test_diskette.h"
#include "support/image_support.h"

namespace {

using test::label_spec;
using test::make_label;

// One row of the label rule table. The labels are encoded and handed to label_problems together
// with the sector size and the number of label extension cylinders, and the lines that come back
// must equal problems exactly. An empty problems list therefore demands that the labels pass
// without remark.
struct check_case {
    const char* what;
    int sector_size;
    int extension_cylinders;
    // The order matters: the expected lines place the first label at 00008/0, the second at
    // 00009/0 and so on, so inserting a label shifts the places named in problems.
    std::vector<label_spec> labels;
    std::vector<std::string> problems;  // each expected line, in order
};

// Positions are five digits, two for the cylinder, one for the head and two for the sector: 01126
// is cylinder 1, head 1, sector 26. They stay text so that a case can also pass something that is
// no number, such as "01 01". Fields not set here keep the defaults of label_spec.
label_spec data_set(std::string name, std::string boe, std::string eoe, std::string eod) {
    label_spec s;
    s.name = std::move(name);
    s.boe = std::move(boe);
    s.eoe = std::move(eoe);
    s.eod = std::move(eod);
    // Five blanks stand for no offset, so a case that wants the offset rule checked has to set its
    // own, as the one with "00170" does.
    s.offset = "     ";
    return s;
}

// The label is taken by value, so changing foo for one case leaves the foo of the other cases as
// it was. The change is a plain function pointer, which a lambda converts to only while it
// captures nothing.
label_spec with(label_spec s, void (*change)(label_spec&)) {
    change(s);
    return s;
}

// Calls label_problems directly on labels built in memory, without an image file or the command
// line tool, so each rule can be tried on its own.
TEST(Check, LabelRules) {
    // Four sectors, with the end of data naming the sector behind the last one written: 01005 when
    // 01004 is full. bar begins at that same 01005, so the first case also shows that adjoining
    // extents do not count as overlapping.
    const label_spec foo = data_set("FOO", "01001", "01004", "01005");
    const label_spec bar = data_set("BAR", "01005", "01126", "02001");
    // An extent of no sectors ends directly before it begins: with 26 sectors on each of two
    // heads, 01126 is the sector before 02001. This one step back is accepted, whereas the case
    // from 01010 back to 01004 is reported.
    label_spec empty = data_set("EMPTY", "02001", "01126", "02001");
    // The same empty form placed behind the last data cylinder, 74. The identifier DDR1 is what
    // makes it acceptable: the case "a label like a free one" has the same positions without it
    // and is reported as damaged.
    label_spec free_label = data_set("DATA10", "75001", "74126", "75001");
    free_label.identifier = "DDR1";
    // A damaged label gives one line, for the first position that fails: with '01 01' and a blank
    // end, just the beginning is named. The end of data may lie one sector behind the extent, so
    // 01001 to 01004 allows 01005 but not 01006. Nine sectors with blocks of 2000 bytes leave one
    // over, since a block takes 8 sectors of 256. An overlap runs from the later beginning to the
    // earlier end: 01001 to 01004 against 01003 to 01010 gives 01003 to 01004. Lines about
    // repeated names come before lines about overlaps.
    const std::vector<check_case> cases = {
        {"a clean diskette, an empty data set and a free label",
         256,
         0,
         {foo, bar, empty, free_label},
         {}},
        {"an extent in the label area",
         256,
         0,
         {data_set("A", "00105", "01001", "01002")},
         {"label 00008/0 (A) is damaged: its beginning of extent 00105 lies outside the data area "
          "(01001 to 74126)"}},
        {"an extent on an extension cylinder",
         256,
         2,
         {foo},
         {"label 00008/0 (FOO) is damaged: its beginning of extent 01001 lies outside the data "
          "area "
          "(03001 to 74126)"}},
        {"a label like a free one",
         256,
         0,
         {data_set("A", "75001", "74126", "75001")},
         {"label 00008/0 (A) is damaged: its beginning of extent 75001 is no sector of this "
          "diskette"}},
        // Ends of extent that are no sector of the diskette, behind which hostdisk would
        // find no start.
        {"an end of extent past cylinder 74",
         256,
         0,
         {data_set("A", "01001", "99126", "01005")},
         {"label 00008/0 (A) is damaged: its end of extent 99126 is no sector of this diskette"}},
        {"an end of extent on head 5",
         256,
         0,
         {data_set("A", "01001", "01501", "01005")},
         {"label 00008/0 (A) is damaged: its end of extent 01501 is no sector of this diskette"}},
        {"an end of extent on sector 27 of 26",
         256,
         0,
         {data_set("A", "01001", "01027", "01005")},
         {"label 00008/0 (A) is damaged: its end of extent 01027 is no sector of this diskette"}},
        {"a sector that 512-byte tracks do not have",
         512,
         0,
         {with(data_set("A", "01001", "01016", "01017"), [](label_spec& s) { s.code = '2'; })},
         {"label 00008/0 (A) is damaged: its end of extent 01016 is no sector of this diskette"}},
        {"an end of extent before the beginning",
         256,
         0,
         {data_set("A", "01010", "01004", "01005")},
         {"label 00008/0 (A) is damaged: its end of extent 01004 lies before its beginning 01010"}},
        {"an end of data behind the extent",
         256,
         0,
         {data_set("A", "01001", "01004", "01006")},
         {"label 00008/0 (A) is damaged: its end of data 01006 lies outside 01001 to 01005 (its "
          "extent and the sector behind it)"}},
        {"an end of data before the beginning",
         256,
         0,
         {data_set("A", "01002", "01004", "01001")},
         {"label 00008/0 (A) is damaged: its end of data 01001 lies outside 01002 to 01005 (its "
          "extent and the sector behind it)"}},
        {"positions that are no numbers",
         256,
         0,
         {data_set("A", "01 01", "     ", "01005")},
         {"label 00008/0 (A) is damaged: its beginning of extent '01 01' is not a number"}},
        {"overlapping extents",
         256,
         0,
         {foo, data_set("B", "01003", "01010", "01011"), data_set("C", "01010", "01010", "01011")},
         {"00008/0 FOO and 00009/0 B: extents overlap at 01003 to 01004",
          "00009/0 B and 00010/0 C: extents overlap at 01010"}},
        {"a record length code of another sector size",
         256,
         0,
         {with(foo, [](label_spec& s) { s.code = '2'; })},
         {"00008/0 FOO: physical record length code '2' does not name the volume's 256-byte "
          "sectors"}},
        {"no block length",
         256,
         0,
         {with(foo, [](label_spec& s) { s.block = "     "; })},
         {"00008/0 FOO: block length '     ' is no length"}},
        {"sectors that are no whole number of blocks",
         256,
         0,
         {with(data_set("A", "01001", "01009", "01010"), [](label_spec& s) { s.block = "02000"; })},
         {"00008/0 A: the sectors are no whole number of blocks: the last 1 not counted"}},
        {"an offset that is no whole number of records",
         256,
         0,
         {with(foo, [](label_spec& s) { s.offset = "00170"; })},
         {"00008/0 FOO: the offset to the next record space is no whole number of free records: "
          "the last block counted as full"}},
        {"overlaps and names found in another order than the labels'",
         256,
         0,
         {data_set("X", "03001", "03010", "03011"), data_set("Y", "01001", "05126", "06001"),
          data_set("X", "03005", "03006", "03007"), data_set("X", "02001", "03001", "03002")},
         {"00010/0 X: its name is also on the active label 00008/0",
          "00011/0 X: its name is also on the active label 00008/0",
          "00011/0 X: its name is also on the active label 00010/0",
          "00008/0 X and 00009/0 Y: extents overlap at 03001 to 03010",
          "00008/0 X and 00010/0 X: extents overlap at 03005 to 03006",
          "00008/0 X and 00011/0 X: extents overlap at 03001",
          "00009/0 Y and 00010/0 X: extents overlap at 03005 to 03006",
          "00009/0 Y and 00011/0 X: extents overlap at 02001 to 03001"}},
        {"a name on two active labels",
         256,
         0,
         {foo, data_set("FOO", "01005", "01005", "01006")},
         {"00009/0 FOO: its name is also on the active label 00008/0"}},
    };
    for (const check_case& c : cases) {
        // The geometry is shared state behind a reference, so every row sets it anew before
        // building its labels. Otherwise the 512-byte row, whose tracks have 15 sectors, would
        // leave its geometry to the 256-byte rows after it.
        test::geometry() = geometry_of_sector_size(static_cast<std::int16_t>(c.sector_size));
        test::label_set set;
        for (const label_spec& s : c.labels) set.labels.push_back(make_label(s));
        // Comparing whole vectors makes a surplus, absent or reordered line fail as well as a
        // wrong one. EXPECT rather than ASSERT lets the remaining rows run, and what tells which
        // row failed.
        EXPECT_EQ(
            label_problems(test::geometry(), set.places(), c.sector_size, c.extension_cylinders),
            c.problems)
            << c.what;
    }
}

}  // namespace

namespace {

// ---- end to end ----

TEST(Check, DiskettesEndToEnd) {
    const std::string dir = test::make_temp_dir();
    // Freshly formatted, so it holds labels but no data sets; this is the one diskette in these
    // end-to-end tests for which check must return 0.
    const std::string clean = test::formatted_diskette({.path = dir + "/clean.d88"}).path;
    test::run_result r = test::image_tool({"check", clean});
    EXPECT_EQ(r.exit_code, 0);
    // The 71 labels are one in each of sectors 8 to 26 of cylinder 0 head 0, which makes 19, and
    // two in each of the 26 sectors of head 1, which makes 52.
    EXPECT_EQ(r.out, clean + ": consistent: 0 data sets, 71 free labels\n");

    const std::string image = test::hand_made_diskette(dir);
    // A finding about a readable diskette is a result, not a failure of the command: it goes to
    // standard output and standard error stays empty, yet the exit code is 1 so that a script
    // notices.
    r = test::image_tool({"check", image});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, image +
                         ": 00009/0 ODD: the offset to the next record space is no whole "
                         "number of free records: the last block counted as full\n");
    EXPECT_EQ(r.err, "");
}

// Every command on a damaged diskette: one English message, exit code 1, no crash.
TEST(Check, DamagedDiskettesGiveOneMessage) {
    const std::string dir = test::make_temp_dir();
    // One unusable diskette with the exact text that the commands must print about it. The loop at
    // the end adds the command name and the file, so message holds the part that is the same for
    // every command.
    struct damage {
        const char* what;
        std::string file;
        std::string message;    // after "hostdisk-image COMMAND: FILE: "
        bool only_map = false;  // list, check and extract go on past it (salvage_test.cpp)
    };
    std::vector<damage> damages;
    const std::string bad_volume = test::formatted_diskette({.path = dir + "/volume.d88"}).path;
    // The first character is the record length code at position 76, the second the code for label
    // extension cylinders. A blank length code names no sector size of a Diskette 2D, so nothing
    // behind the volume label can be interpreted.
    test::set_volume_label(bad_volume, 256, ' ', ' ');
    damages.push_back({"no record length code in the volume label", bad_volume,
                       "checking the volume label failed: the volume label is invalid: "
                       "position 76 (the physical record length code) holds a blank, which "
                       "names no sector size of a Diskette 2D (\"1\" for 256 bytes, \"2\" for "
                       "512, \"3\" or \"0\" for 1024; a blank is 128 bytes, which only its index "
                       "track has)\n"});
    const std::string bad_extension =
        test::formatted_diskette({.sector_size = 512, .path = dir + "/extension.d88"}).path;
    // The length code '2' agrees with the 512-byte sectors, so that check passes and the extension
    // code '1' is the single thing left to object to.
    test::set_volume_label(bad_extension, 512, '2', '1');
    damages.push_back({"extension cylinders with 512-byte sectors", bad_extension,
                       "checking the volume label failed: the volume label names label "
                       "extension cylinders on a diskette without 256-byte sectors\n"});
    const std::string bad_label = test::formatted_diskette({.path = dir + "/label.d88"}).path;
    {
        // The bytes must outlive the read call below, which gets a view of them and not a copy of
        // its own.
        std::string bytes = test::read_file(bad_label);
        disk_image model;
        ASSERT_TRUE(image_format_named("d88")->read(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, model));
        // This is 00105, a data set label sector on cylinder 0 head 1. The volume label stays
        // readable, which is why only map is expected to stop here and the row sets only_map.
        test::sector_of(model, 0, 1, 5).has_data = false;
        test::save_image(bad_label, "d88", model);
    }
    damages.push_back({"a label sector without data", bad_label,
                       "reading the label area failed: the sector is not on the image (record "
                       "not found)\n",
                       true});
    const std::string junk = dir + "/junk.d88";
    // 4000 equal bytes carry no header of a known format, and 4000 is not the size of a raw image
    // either.
    test::write_file(junk, std::string(4000, 'x'));
    damages.push_back(
        {"no image at all", junk,
         "checking the volume label failed: the drive is not ready (the file is "
         "no readable D88, IMD, HFE or raw sector image, or another run is using it)\n"});
    const std::string raw_size = dir + "/junk.img";
    // One 128-byte sector short of the smallest 2D size: 1021696 less 128 is 1021568, the count
    // that the message has to repeat before it lists the nine sizes.
    test::write_file(raw_size, std::string(1021696 - 128, 'x'));
    damages.push_back({"a raw image of no raw image's size", raw_size,
                       "checking the volume label failed: the file holds 1021568 bytes, which "
                       "is no size of a raw sector image: it would hold 1021696 (Diskette 2D "
                       "with 256-byte data sectors), 1177344 (Diskette 2D with 512-byte data "
                       "sectors), 1255168 (Diskette 2D with 1024-byte data sectors), 256256 "
                       "(Diskette 1 with 128-byte data sectors), 295168 (Diskette 1 with "
                       "256-byte data sectors), 314624 (Diskette 1 with 512-byte data sectors), "
                       "512512 (Diskette 2 with 128-byte data sectors), 590336 (Diskette 2 with "
                       "256-byte data sectors) or 629248 (Diskette 2 with 512-byte data sectors) "
                       "bytes (the drive is not ready)\n"});
    const std::string header_cut = dir + "/header.d88";
    // 0x100 bytes end inside the table of track offsets, which starts at 0x20 with four bytes per
    // track: the entry of cylinder 76 head 1 alone would lie at 0x20 + 4 * 153 = 644.
    test::write_file(header_cut, test::read_file(bad_volume).substr(0, 0x100));
    damages.push_back({"a D88 cut inside its header", header_cut,
                       "checking the volume label failed: the file is a D88 image cut short "
                       "inside its header (the drive is not ready)\n"});
    const std::string no_comment_end = dir + "/comment.imd";
    // An IMD file opens with readable text closed by a 1Ah byte. Here the signature line is
    // present, so the file is recognised as IMD, but the closing byte is not.
    test::write_file(no_comment_end, "IMD 1.18: 20/12/2026 12:00:00\r\nno end");
    damages.push_back({"an IMD comment without its end", no_comment_end,
                       "checking the volume label failed: the file is an IMD image whose "
                       "comment has no end (no 1Ah byte; the drive is not ready)\n"});
    for (const damage& d : damages)
        for (const char* command : {"list", "check", "map", "extract"}) {
            if (d.only_map && std::string(command) != "map") continue;
            std::vector<std::string> arguments = {command, d.file};
            // extract needs the name of a data set. None called FOO was put on these diskettes,
            // but the expected message is still the one about the damage, which has to be met
            // first.
            if (std::string(command) == "extract") arguments.push_back("FOO");
            test::run_result r = test::image_tool(arguments);
            EXPECT_EQ(r.exit_code, 1) << d.what << ", " << command;
            // The whole of standard error is compared, so a second message or a stray line fails
            // too.
            EXPECT_EQ(r.err,
                      "hostdisk-image " + std::string(command) + ": " + d.file + ": " + d.message)
                << d.what << ", " << command;
            EXPECT_EQ(r.out, "") << d.what << ", " << command;
        }
}

}  // namespace

namespace {

// ---- what the drive sees ----

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // The bytes are little-endian, so the loop starts at the highest: 10 02 00 00 gives 0x210. The
    // cast to unsigned char matters because a plain char of 80h or more may be negative and would
    // fill the upper bits with ones. The caller must make sure that four bytes exist at offset.
    for (int i = 3; i >= 0; --i)
        value =
            value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

// A fresh diskette with FOO on 01001 to 01004 (labelled at 00008/0).
std::string diskette_with_foo(const std::string& path) {
    std::string image = test::formatted_diskette({.path = path}).path;
    // The data is exactly four sectors of 256 bytes, matching the extent of the default label, and
    // 8 and 0 choose the label's sector and its place within it. The expected lines below depend
    // on all of these.
    test::put_data_set(image, 256, 8, 0, test::label_spec{}, std::string(4 * 256, '\x40'));
    return image;
}

// A way of damaging the diskette with FOO. The ending of file_name also chooses the format in
// which the test prepares the file. damage is a function pointer, so the lambdas capture nothing
// and work out offsets from the file itself.
struct damage_case {
    const char* what;
    const char* file_name;
    // Damages the diskette; returns the lines that check must print after "PATH: ".
    std::vector<std::string> (*damage)(const std::string& image);
};

// Expected as the closing line when the structure of the file itself is broken. The test also
// searches for it to decide what list --json must say, so a case states both expectations by
// including it or leaving it out.
const char* const damaged_line =
    "the image is damaged: hostdisk will not write to it (it reports the diskette as "
    "write-protected)";
const char* const not_found = "the sector is not on the image (record not found)";

TEST(Check, ReportsWhatTheDriveSees) {
    const damage_case cases[] = {
        {"a D88 cut short inside its last track", "cut.d88",
         [](const std::string& image) -> std::vector<std::string> {
             // Read before the file is cut, because the expected lines quote the full length and
             // an offset from the header's table.
             std::string bytes = test::read_file(image);
             // Table entries are numbered cylinder * 2 + head, so cylinder 76 head 1 is entry 76 *
             // 2 + 1 = 153.
             std::size_t last_track = u32_at(bytes, 0x20 + 4 * 153);
             // A stored sector takes a 16-byte header and 256 bytes of data, 272 in all, and the
             // last track 26 * 272 = 7072. Taking off 3000 leaves 4072 bytes, which is 14 whole
             // sectors and part of the fifteenth.
             test::write_file(image, bytes.substr(0, bytes.size() - 3000));
             return {"the file holds " + std::to_string(bytes.size() - 3000) +
                         " bytes, its header says " + std::to_string(bytes.size()) +
                         ": it was cut short",
                     "track 76 head 1 at file offset " + std::to_string(last_track) +
                         ": the file ends inside it (14 of its 26 sectors whole)",
                     damaged_line};
         }},
        {"a D88 cut short before the tracks of a data set", "short.d88",
         [](const std::string& image) -> std::vector<std::string> {
             std::string bytes = test::read_file(image);
             std::size_t track_1 = u32_at(bytes, 0x20 + 4 * 2);
             // Sixteen bytes into cylinder 1 head 0 is just the header of its first sector, so the
             // track begins in the file but no sector of it is whole.
             test::write_file(image, bytes.substr(0, track_1 + 16));
             std::vector<std::string> lines = {
                 "the file holds " + std::to_string(track_1 + 16) + " bytes, its header says " +
                     std::to_string(bytes.size()) + ": it was cut short",
                 "track 1 head 0 at file offset " + std::to_string(track_1) +
                     ": the file ends inside it (0 of its 26 sectors whole)"};
             // Entries 3 to 153 are 151 tracks. They are reported in one line as a range, apart
             // from the track that the cut goes through.
             lines.push_back("tracks 1 head 1 to 76 head 1 (151 tracks, file offsets " +
                             std::to_string(u32_at(bytes, 0x20 + 4 * 3)) + " to " +
                             std::to_string(u32_at(bytes, 0x20 + 4 * 153)) +
                             "): the file ends before them");
             // The four sectors adjoin and fail for the same reason, so they share one line; in
             // the next case 01002 and 01004 are separated by a readable sector and get a line
             // each.
             lines.push_back("00008/0 FOO: sectors 01001 to 01004 cannot be read: " +
                             std::string(not_found));
             lines.push_back(damaged_line);
             return lines;
         }},
        {"a data set with a missing sector and one without data", "missing.d88",
         [](const std::string& image) -> std::vector<std::string> {
             disk_image model = test::model_of(image);
             test::sector_of(model, 1, 0, 4).has_data = false;
             auto& sectors = model.tracks[2].sectors;
             // Track index 2 is cylinder 1 head 0, and its second sector is 01002. Removing it
             // altogether and leaving 01004 without data must read the same to the drive. The
             // image is well formed in both respects, so damaged_line is not expected.
             sectors.erase(sectors.begin() + 1);  // 01002
             test::save_image(image, "d88", model);
             return {"00008/0 FOO: sector 01002 cannot be read: " + std::string(not_found),
                     "00008/0 FOO: sector 01004 cannot be read: " + std::string(not_found)};
         }},
        {"a data set with data errors", "crc.imd",
         [](const std::string& image) -> std::vector<std::string> {
             disk_image model = test::model_of(image);
             test::sector_of(model, 1, 0, 2).data_error = true;
             test::sector_of(model, 1, 0, 3).data_error = true;
             // With both faults on one sector the line names both reasons, and the error keeps
             // 01003 from being read. 01004 below has the mark alone and yields just a note.
             test::sector_of(model, 1, 0, 3).deleted = true;
             test::sector_of(model, 1, 0, 4).deleted = true;  // read as it is, and noted
             test::save_image(image, "imd", model);
             return {
                 "00008/0 FOO: sector 01002 cannot be read: the sector has a data error "
                 "(CRC error)",
                 "00008/0 FOO: sector 01003 cannot be read: a sector has a deleted-data "
                 "mark; the sector has a data error (CRC error)",
                 "note: 00008/0 FOO: sector 01004 has a deleted-data mark (extract leaves its "
                 "records out)"};
         }},
        {"an IMD with a track twice", "twice.imd",
         [](const std::string& image) -> std::vector<std::string> {
             disk_image model = test::model_of(image);
             // The repeated track is appended, so it starts where the file ended before. The
             // length must be taken before save_image overwrites the file.
             std::size_t offset = test::read_file(image).size();
             model.tracks.push_back(model.tracks[2]);  // cylinder 1 head 0, FOO's
             test::save_image(image, "imd", model);
             return {
                 "track 1 head 0 at file offset " + std::to_string(offset) +
                     ": the same track once more (the drive reads neither copy)",
                 "00008/0 FOO: sectors 01001 to 01004 cannot be read: " + std::string(not_found),
                 damaged_line};
         }},
        {"an IMD with a byte behind its last track", "trailing.imd",
         [](const std::string& image) -> std::vector<std::string> {
             std::string bytes = test::read_file(image);
             // One byte behind the last track is enough to count as damage, although every track
             // before it is intact and FOO gets no line of its own.
             test::write_file(image, bytes + '\x03');
             return {"file offset " + std::to_string(bytes.size()) +
                         ": no record of the format begins here; the 1 byte from here to the "
                         "end cannot be read",
                     damaged_line};
         }},
    };
    const std::string dir = test::make_temp_dir();
    for (const damage_case& c : cases) {
        std::string image = diskette_with_foo(dir + "/" + c.file_name);
        // The damage functions take the current file length as the offset of what they append.
        // Saving in full here first gives the tracks the same stored length when the changed model
        // is saved again.
        if (std::string(c.file_name).ends_with(".imd"))
            test::save_image(image, "imd", test::model_of(image));  // every sector in full
        std::string expected;
        // Calling damage here changes the file as well as returning the lines, so this loop has to
        // come before check is run. The range expression is evaluated once, so the damage is done
        // once.
        for (const std::string& line : c.damage(image)) expected += image + ": " + line + "\n";
        test::run_result r = test::image_tool({"check", image});
        EXPECT_EQ(r.exit_code, 1) << c.what;
        EXPECT_EQ(r.out, expected) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        bool damaged = expected.find(damaged_line) != std::string::npos;
        // list must still succeed on each of these diskettes, damaged or not, and its JSON flag
        // must agree with what check said.
        test::run_result listed = test::image_tool({"list", image, "--json"});
        EXPECT_EQ(listed.exit_code, 0) << c.what;
        EXPECT_NE(listed.out.find(damaged ? "\"damaged\": true" : "\"damaged\": false"),
                  std::string::npos)
            << c.what;
    }
}

}  // namespace

namespace {

// When the damage of the file leaves the volume label unreadable, check still shows the damage
// before its one message; data set label sectors that it leaves unreadable are named, and the
// check goes on.
TEST(Check, ShowsTheDamageThatKeepsTheLabelAreaUnreadable) {
    const std::string dir = test::make_temp_dir();
    // A track of cylinder 0 to store twice, with the two places its consequence can show: problem
    // is a further line on standard output, message the text on standard error. Each case fills
    // one and leaves the other empty.
    struct repeated_track {
        int track;  // in the file: 0 cylinder 0 head 0 (VOL1), 1 head 1 (data set labels)
        std::string problem;
        std::string message;
    };
    // Losing the track with the volume label ends the check with a message. Losing the data set
    // labels does not: each of those sectors holds two labels, hence the range 00101/0 to 00126/1.
    // @IMAGE@ stands in for the path, which is not known until the loop builds it.
    const repeated_track cases[] = {
        {0, "",
         "hostdisk-image check: @IMAGE@: checking the volume label failed: " +
             std::string(not_found) + "\n"},
        {1,
         "label sectors 00101 to 00126 cannot be read: " + std::string(not_found) +
             "; their labels 00101/0 to 00126/1 are left out",
         ""},
    };
    for (const repeated_track& c : cases) {
        std::string image =
            test::formatted_diskette({.path = dir + "/labels" + std::to_string(c.track) + ".imd"})
                .path;
        disk_image model = test::model_of(image);
        std::size_t offset = test::read_file(image).size();
        // Copying an element of the vector into its own push_back is allowed by the standard
        // library even when the vector has to grow.
        model.tracks.push_back(model.tracks[static_cast<std::size_t>(c.track)]);
        test::save_image(image, "imd", model);
        test::run_result r = test::image_tool({"check", image});
        // The track index doubles as the head number, which holds just for 0 and 1, the two tracks
        // of cylinder 0.
        std::string expected = image + ": track 0 head " + std::to_string(c.track) +
                               " at file offset " + std::to_string(offset) +
                               ": the same track once more (the drive reads neither copy)\n";
        if (!c.problem.empty()) expected += image + ": " + c.problem + "\n";
        // The damage of the file is expected on standard output in both cases, also when the
        // volume label could not be read.
        expected += image + ": " + damaged_line + "\n";
        EXPECT_EQ(r.exit_code, 1) << c.track;
        EXPECT_EQ(r.out, expected) << c.track;
        std::string message = c.message;
        // Seven is the length of @IMAGE@. In the second case message is empty, nothing is
        // replaced, and standard error must be empty although the exit code is 1.
        if (auto at = message.find("@IMAGE@"); at != std::string::npos)
            message.replace(at, 7, image);
        EXPECT_EQ(r.err, message) << c.track;
    }
}

}  // namespace
