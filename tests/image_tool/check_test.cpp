#include "image_tool/check.h"

#include <gtest/gtest.h>

#include "disk/disk_address.h"
#include "image_tool/label_builder.h"
#include "image_tool/tool_support.h"
#include "platform/image_formats.h"
#include "support/image_support.h"

namespace {

using test::label_spec;
using test::make_label;

struct check_case {
    const char* what;
    int sector_size;
    int extension_cylinders;
    std::vector<label_spec> labels;
    std::vector<std::string> problems;  // each expected line, in order
};

label_spec data_set(std::string name, std::string boe, std::string eoe, std::string eod) {
    label_spec s;
    s.name = std::move(name);
    s.boe = std::move(boe);
    s.eoe = std::move(eoe);
    s.eod = std::move(eod);
    s.offset = "     ";
    return s;
}

label_spec with(label_spec s, void (*change)(label_spec&)) {
    change(s);
    return s;
}

TEST(Check, LabelRules) {
    const label_spec foo = data_set("FOO", "01001", "01004", "01005");
    const label_spec bar = data_set("BAR", "01005", "01126", "02001");
    label_spec empty = data_set("EMPTY", "02001", "01126", "02001");
    label_spec free_label = data_set("DATA10", "75001", "74126", "75001");
    free_label.identifier = "DDR1";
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
         {"00008/0 A: beginning of extent 00105 lies outside the data area (01001 to 74126)"}},
        {"an extent on an extension cylinder",
         256,
         2,
         {foo},
         {"00008/0 FOO: beginning of extent 01001 lies outside the data area (03001 to 74126)"}},
        {"a label like a free one",
         256,
         0,
         {data_set("A", "75001", "74126", "75001")},
         {"00008/0 A: beginning of extent 75001 lies outside the data area (01001 to 74126)"}},
        // Ends of extent that are no sector of the diskette, behind which hostdisk would
        // find no start.
        {"an end of extent past cylinder 74",
         256,
         0,
         {data_set("A", "01001", "99126", "01005")},
         {"00008/0 A: end of extent 99126 lies outside the data area (01001 to 74126)"}},
        {"an end of extent on head 5",
         256,
         0,
         {data_set("A", "01001", "01501", "01005")},
         {"00008/0 A: end of extent 01501 lies outside the data area (01001 to 74126)"}},
        {"an end of extent on sector 27 of 26",
         256,
         0,
         {data_set("A", "01001", "01027", "01005")},
         {"00008/0 A: end of extent 01027 lies outside the data area (01001 to 74126)"}},
        {"a sector that 512-byte tracks do not have",
         512,
         0,
         {with(data_set("A", "01001", "01016", "01017"), [](label_spec& s) { s.code = '2'; })},
         {"00008/0 A: end of extent 01016 lies outside the data area (01001 to 74115)"}},
        {"an end of extent before the beginning",
         256,
         0,
         {data_set("A", "01010", "01004", "01005")},
         {"00008/0 A: end of extent 01004 lies before the beginning of extent 01010"}},
        {"an end of data behind the extent",
         256,
         0,
         {data_set("A", "01001", "01004", "01006")},
         {"00008/0 A: end of data 01006 does not lie between the beginning of extent 01001 and "
          "01005, the sector behind the end of extent"}},
        {"an end of data before the beginning",
         256,
         0,
         {data_set("A", "01002", "01004", "01001")},
         {"00008/0 A: end of data 01001 does not lie between the beginning of extent 01002 and "
          "01005, the sector behind the end of extent"}},
        {"positions that are no numbers",
         256,
         0,
         {data_set("A", "01 01", "     ", "01005")},
         {"00008/0 A: beginning of extent '01 01' is no position",
          "00008/0 A: end of extent '     ' is no position"}},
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
        {"a name on two active labels",
         256,
         0,
         {foo, data_set("FOO", "01005", "01005", "01006")},
         {"00009/0 FOO: its name is also on the active label 00008/0"}},
    };
    for (const check_case& c : cases) {
        set_geometry_sector_size(static_cast<std::int16_t>(c.sector_size));
        test::label_set set;
        for (const label_spec& s : c.labels) set.labels.push_back(make_label(s));
        EXPECT_EQ(label_problems(set.places(), c.sector_size, c.extension_cylinders), c.problems)
            << c.what;
    }
}

}  // namespace

namespace {

// ---- end to end ----

TEST(Check, DiskettesEndToEnd) {
    const std::string dir = test::make_temp_dir();
    const std::string clean = test::create_image(dir + "/clean.d88", {});
    test::run_result r = test::image_tool({"check", clean});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, clean + ": consistent: 0 data sets, 71 free labels\n");

    const std::string image = test::hand_made_diskette(dir);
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
    struct damage {
        const char* what;
        std::string file;
        std::string message;  // after "hostdisk-image COMMAND: FILE: "
    };
    std::vector<damage> damages;
    const std::string bad_volume = test::create_image(dir + "/volume.d88", {});
    test::set_volume_label(bad_volume, 256, ' ', ' ');
    damages.push_back({"no record length code in the volume label", bad_volume,
                       "checking the volume label failed: the volume label is invalid "
                       "(position 76 holds no physical record length code 0 to 3)\n"});
    const std::string bad_extension =
        test::create_image(dir + "/extension.d88", {"--sector-size", "512"});
    test::set_volume_label(bad_extension, 512, '2', '1');
    damages.push_back({"extension cylinders with 512-byte sectors", bad_extension,
                       "checking the volume label failed: the volume label names label "
                       "extension cylinders on a diskette without 256-byte sectors\n"});
    const std::string bad_label = test::create_image(dir + "/label.d88", {});
    {
        std::string bytes = test::read_file(bad_label);
        disk_image model;
        ASSERT_TRUE(
            d88_read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, model));
        test::sector_of(model, 0, 1, 5).has_data = false;
        test::save_image(bad_label, "d88", model);
    }
    damages.push_back({"a label sector without data", bad_label,
                       "reading the label area failed: the sector is not on the image (record "
                       "not found)\n"});
    const std::string junk = dir + "/junk.d88";
    test::write_file(junk, std::string(4000, 'x'));
    damages.push_back({"no image at all", junk,
                       "checking the volume label failed: the drive is not ready (the file is "
                       "no readable D88 or IMD image, or another run is using it)\n"});
    for (const damage& d : damages)
        for (const char* command : {"list", "check", "map", "extract"}) {
            std::vector<std::string> arguments = {command, d.file};
            if (std::string(command) == "extract") arguments.push_back("FOO");
            test::run_result r = test::image_tool(arguments);
            EXPECT_EQ(r.exit_code, 1) << d.what << ", " << command;
            EXPECT_EQ(r.err,
                      "hostdisk-image " + std::string(command) + ": " + d.file + ": " + d.message)
                << d.what << ", " << command;
            EXPECT_EQ(r.out, "") << d.what << ", " << command;
        }
}

}  // namespace
