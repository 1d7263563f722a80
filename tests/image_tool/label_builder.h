// SPDX-License-Identifier: MIT
// Data set labels built in a test, in the PC code, field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image_tool/data_set.h"
#include "support/diskette.h"

namespace test {

struct label_spec {
    std::string name = "FOO";
    std::string boe = "01001", eoe = "01004", eod = "01005";
    std::string block = "00240", record = "0080", offset = "00160";
    char attribute = 'B';
    char code = '1';
    std::string identifier = "HDR1";
    std::string date = "050312";
    // Positions 41-47 and 67-74, in the order of the label (blank: not set).
    char bypass = ' ', security = ' ', protect = ' ', exchange = 'E', multivolume = ' ';
    std::string sequence = "  ";
    std::string expires = "      ";
    char verify = ' ', organization = ' ';
    std::vector<std::pair<std::size_t, std::string>> reserved;  // offset and text, written last
};

inline void put(std::string& label, std::size_t offset, const std::string& text) {
    label.replace(offset, text.size(), text);
}

// 128 bytes: the fields of label_spec at their positions, blanks elsewhere.
inline std::string make_label(const label_spec& s) {
    std::string label(128, ' ');
    put(label, 0, s.identifier);
    put(label, 5, s.name);
    put(label, 22, s.block);
    label[27] = s.attribute;
    put(label, 28, s.boe);
    label[33] = s.code;
    put(label, 34, s.eoe);
    label[40] = s.bypass;
    label[41] = s.security;
    label[42] = s.protect;
    label[43] = s.exchange;
    label[44] = s.multivolume;
    put(label, 45, s.sequence);
    put(label, 47, s.date);
    put(label, 66, s.expires);
    label[72] = s.verify;
    label[73] = s.organization;
    for (const auto& [offset, text] : s.reserved) put(label, offset, text);
    put(label, 53, s.record);
    put(label, 57, s.offset);
    put(label, 74, s.eod);
    return label;
}

// Label places over the given labels, at made-up places 00008, 00009, ...
struct label_set {
    std::vector<std::string> labels;
    std::vector<label_place> places() const {
        std::vector<label_place> result;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            label_place p;
            p.sector.cchss = static_cast<std::int32_t>(8 + k);
            disk_address_decode(test::geometry(), p.sector);
            p.label = reinterpret_cast<const std::uint8_t*>(labels[k].data());
            result.push_back(p);
        }
        return result;
    }
};

}  // namespace test
