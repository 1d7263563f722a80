// SPDX-License-Identifier: MIT
#include "base/code_pages.h"

#include <vector>

#include "base/ascii_letters.h"

namespace {

// Looks up code pages and JEF orders by name and joins the page names into a list. The build stops
// unless each page's to_pc undoes its to_ebcdic for all 256 bytes.
constexpr bool tables_are_inverses() {
    for (const code_page_info& page : code_pages)
        for (unsigned c = 0; c < 256; ++c)
            if ((*page.to_pc)[(*page.to_ebcdic)[c]] != c) return false;
    return true;
}
static_assert(tables_are_inverses());

// Lets a page's value serve as its index in code_pages.
constexpr bool rows_are_values() {
    for (std::size_t i = 0; i < code_pages.size(); ++i)
        if (static_cast<std::size_t>(code_pages[i].value) != i) return false;
    return true;
}
static_assert(rows_are_values());

}  // namespace

int code_page_named(std::string_view name) {
    for (const code_page_info& page : code_pages)
        if (same_letters(name, page.name)) return page.value;
    return -1;
}

std::string code_page_list() {
    std::string list;
    for (std::size_t i = 0; i < code_pages.size(); ++i) {
        // Three names come out as "A, B or C", two as "A or B".
        if (i > 0) list += i + 1 == code_pages.size() ? " or " : ", ";
        list += code_pages[i].name;
    }
    return list;
}

// Exact match; -1 means no such order.
int jef_order_named(std::string_view name) {
    if (name == "1983") return jef_order_1983;
    if (name == "1978") return jef_order_1978;
    return -1;
}
