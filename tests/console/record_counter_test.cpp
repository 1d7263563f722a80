// SPDX-License-Identifier: MIT
// The record counter of the console line past 99,999 records: each step back is as wide as the
// counter before it, and the closing text steps back over 変換中 and the counter as shown.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "convert/diskette_fixture.h"
#include "support/console_texts.h"
#include "support/test_support.h"

namespace {

TEST(RecordCounter, StepsBackByTheWidthShown) {
    struct counter_case {
        int from, to;
        std::string bytes;  // the counters from..to and the step back of the closing text
    };
    const std::vector<counter_case> cases = {
        {1, 2, "\033[7D(    1)\033[7D(    2)\033[13D"},
        {99998, 100001, "\033[7D(99998)\033[7D(99999)\033[7D(100000)\033[8D(100001)\033[14D"},
        {999999, 1000001, "\033[7D(999999)\033[8D(1000000)\033[9D(1000001)\033[15D"},
    };
    for (const counter_case& c : cases) {
        test::console_outcome outcome = test::capture_console([&] {
            for (int n = c.from; n <= c.to; ++n) console_record_counter(n);
            console_back_over_counter();
        });
        EXPECT_EQ(outcome.err, c.bytes) << c.from;
    }
    // The next console line starts from seven again.
    test::console_outcome next = test::capture_console([] {
        console_record_counter(1);
        console_back_over_counter();
    });
    EXPECT_EQ(next.err, "\033[7D(    1)\033[13D");
}

using RecordCounterRun = fixture::diskette_run;

TEST_F(RecordCounterRun, PastNinetyNineThousandNineHundredNinetyNine) {
    create_image();
    std::string lines;
    for (int n = 0; n < 100001; ++n) lines += "A\r\n";
    source_file("MANY.TXT", lines);
    test::run_result r = hostdisk({"a:MANY.TXT", "b:", "/R1"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 200);
    std::string tail = "\033[7D(99999)\033[7D(100000)\033[8D(100001)\033[14D" +
                       test::sjis_of(text::record_count_done, 100001);
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    EXPECT_EQ(r.err.find("\033[7D(100001)"), std::string::npos);
}

}  // namespace
