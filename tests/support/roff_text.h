// SPDX-License-Identifier: MIT
// The man pages as the documentation tests read them: each section (.SH, or .SS within one)
// with its lines as groff breaks them at .br and its tagged paragraphs (.TP, .TQ), the text of
// the roff macros and escapes that the pages use, fonts dropped.
#pragma once

#include <string>
#include <vector>

namespace test {

struct roff_entry {
    std::vector<std::string> tags;  // the line after .TP, and after each .TQ
    std::string body;
};

struct roff_section {
    std::string heading;             // ".SH SYNOPSIS" is "SYNOPSIS"; ".SS put" is "put"
    std::string parent;              // for a .SS, the heading of its .SH
    std::vector<std::string> lines;  // the text, broken at .br
    std::vector<roff_entry> entries;
};

std::vector<roff_section> read_roff_page(const std::string& roff);

// The section with this heading (of this parent when one is given), or nullptr.
const roff_section* roff_section_named(const std::vector<roff_section>& page,
                                       const std::string& heading, const std::string& parent = "");

}  // namespace test
