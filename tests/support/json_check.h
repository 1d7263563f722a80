// SPDX-License-Identifier: MIT
// A strict JSON reader for the --json output of the programs: RFC 8259 JSON in well-formed
// UTF-8, nothing before or after the one value.
#pragma once

#include <string>

namespace test {

// "" when the text is one JSON document, else what is wrong and where.
std::string json_problem(const std::string& text);

}  // namespace test
