#include "image_tool/check.h"

#include <gtest/gtest.h>

#include "disk/disk_address.h"
#include "image_tool/label_builder.h"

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
