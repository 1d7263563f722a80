// SPDX-License-Identifier: MIT
// A free label that another system released, with everything its data set had, becomes the
// same HDR1 label as a freshly formatted free label does: nothing of the old data set stays.
#include <gtest/gtest.h>

#include "convert/diskette_fixture.h"
#include "image_tool/tool_support.h"

namespace {

using namespace fixture;

// The label text at 1-based positions, over a label.
std::string with_fields(std::string label,
                        std::initializer_list<std::pair<std::size_t, std::string>> fields) {
    for (const auto& [position, text] : fields) label.replace(position - 1, text.size(), text);
    return label;
}

using ReusedLabel = diskette_run;

TEST_F(ReusedLabel, BecomesACleanLabel) {
    for (const char* format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        create_image(256, 0, format);
        // A deleted data set with a 17-character name and every indicator; another that held
        // blocked 10-byte records.
        const std::string payroll =
            with_fields(free_label(256, 8), {{5, "R"},      {6, "PAYROLL.MASTER.79"},
                                             {23, "00100"}, {28, "B"},
                                             {29, "01001"}, {34, "2"},
                                             {35, "01009"}, {40, "F"},
                                             {41, "B"},     {42, "1"},
                                             {43, "P"},     {45, "C"},
                                             {46, "02"},    {48, "790314"},
                                             {54, "0010"},  {58, "00900"},
                                             {63, "RSVD"},  {67, "991231"},
                                             {73, "V"},     {74, "S"},
                                             {75, "01010"}, {80, "RESERVED TO THE END"}});
        const std::string blocked = with_fields(free_label(256, 9), {{6, "OLDSET"},
                                                                     {23, "00100"},
                                                                     {28, "B"},
                                                                     {29, "02001"},
                                                                     {35, "02010"},
                                                                     {48, "800101"},
                                                                     {54, "0010"},
                                                                     {58, "00900"},
                                                                     {75, "02011"}});
        reader().put_label(8, 0, payroll);
        reader().put_label(9, 0, blocked);
        std::string spanned = source_file("SPAN.TXT", numbered_lines(2, 300));
        test::set_file_date(spanned, 2005, 3, 12);
        ASSERT_EQ(hostdisk({"a:SPAN.TXT", "b:", "/R300"}).exit_code, 0);
        std::string single = source_file("ONE.TXT", numbered_lines(2, 80));
        test::set_file_date(single, 2005, 3, 12);
        ASSERT_EQ(hostdisk({"a:ONE.TXT", "b:", "/B1"}).exit_code, 0);

        {
            auto disk = reader();
            // What a freshly formatted diskette's labels DATA08 and DATA09 would have become.
            EXPECT_EQ(disk.label(8, 0).bytes,
                      hdr1_over(free_label(256, 8), {"SPAN    ", "00300", " ", "01001", "01004",
                                                     "050312", "    ", "     ", "01005"}));
            EXPECT_EQ(disk.label(9, 0).bytes,
                      hdr1_over(free_label(256, 9), {"ONE     ", "00080", " ", "01005", "01006",
                                                     "050312", "0080", "     ", "01007"}));
        }
        test::run_result check = test::image_tool({"check", image});
        EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    }
}

}  // namespace
