// SPDX-License-Identifier: MIT
#include "image/image_formats.h"

#include <cctype>
#include <string>

// The rows, each defined in its container's file.
extern const image_format imd_container;
extern const image_format d88_container;
extern const image_format raw_container;
extern const image_format hfe_container;

namespace {

// The containers with a signature are asked first (each tells a D88 whose disk name begins
// with its signature); D88 has none, only its header's structure;
// a raw image has neither, only its size, and is asked last.
constexpr const image_format* formats[] = {
    &imd_container,
    &hfe_container,
    &d88_container,
    &raw_container,
};

std::string lower_case(std::string_view text) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

bool image_format::read(image_bytes file, disk_image& image) const {
    sector_table table;
    if (!index(file, table)) return false;
    image_from_table(file, table, image);
    return true;
}

std::span<const image_format* const> image_formats() {
    return formats;
}

const image_format* image_format_named(std::string_view name) {
    std::string lower = lower_case(name);
    for (const image_format* f : formats)
        if (f->name == lower) return f;
    return nullptr;
}

const image_format* image_format_for_file_name(std::string_view file_name) {
    std::size_t dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos || file_name.find('/', dot) != std::string_view::npos)
        return nullptr;
    std::string ending = lower_case(file_name.substr(dot));
    for (const image_format* f : formats) {
        std::string_view list = f->extensions;
        while (!list.empty()) {
            std::size_t space = list.find(' ');
            if (list.substr(0, space) == ending) return f;
            list = space == std::string_view::npos ? std::string_view{} : list.substr(space + 1);
        }
    }
    return nullptr;
}

const image_format* recognise_image(image_bytes file) {
    for (const image_format* f : formats) {
        probe_result answer = f->probe(file);
        if (answer == probe_result::this_format) return f;
        if (answer == probe_result::damaged) return nullptr;
    }
    return nullptr;
}

const image_format* damaged_image_format(image_bytes file) {
    for (const image_format* f : formats) {
        probe_result answer = f->probe(file);
        if (answer == probe_result::this_format) return nullptr;
        if (answer == probe_result::damaged) return f;
    }
    return nullptr;
}
