// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "index/logical_format.h"

namespace {

// A key source fed from a string; -1 when it has run out.
std::string keys;
std::size_t next_key = 0;
int read_fed_key() {
    if (next_key >= keys.size()) return -1;
    return static_cast<unsigned char>(keys[next_key++]);
}

char answer_for(const std::string& fed) {
    keys = fed;
    next_key = 0;
    return read_format_answer(read_fed_key);
}

TEST(FormatPrompt, KeysYAndNInEitherCaseOthersIgnored) {
    struct row {
        std::string keys;
        char answer;
        std::size_t keys_read;
    };
    for (const row& r : {row{"y", 'Y', 1}, row{"Y", 'Y', 1}, row{"n", 'N', 1}, row{"N", 'N', 1},
                         row{"\r\n\x1b"
                             "0123xzA YN",
                             'Y', 12},
                         row{"\xd9\xee\x80 n", 'N', 5}, row{"yn", 'Y', 1}}) {
        EXPECT_EQ(answer_for(r.keys), r.answer) << r.keys;
        EXPECT_EQ(next_key, r.keys_read) << r.keys;
    }
}

// The input ends (or cannot be read) before a Y or an N: nobody answered.
TEST(FormatPrompt, ClosedInputIsNoAnswer) {
    EXPECT_EQ(answer_for(""), 0);
    EXPECT_EQ(answer_for("\rq7"), 0);
    EXPECT_EQ(next_key, 3u);
}

}  // namespace
