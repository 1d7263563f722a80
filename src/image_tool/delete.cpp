// SPDX-License-Identifier: MIT
// hostdisk-image delete: an active data set's label becomes a free one that keeps the rest.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/label_edit.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"

namespace {

constexpr const char* command_name = "delete";

// The labels' code page: the name is found in it.
constexpr option_definition delete_options[] = {{"--code-page", true}};

}  // namespace

constinit const std::span<const option_definition> delete_command_options = delete_options;

int run_delete(const command_arguments& args) {
    if (!expect_positional(command_name, args,
                           {image_text::missing_image, image_text::missing_name}))
        return 2;
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return 2;
    return edit_labels(command_name, args.positional[0], pages.labels, [&](const diskette& d) {
        std::optional<data_set_entry> e = only_data_set_named(
            command_name, d, active_data_sets(d), args.positional[1], image_text::edit_no_active);
        if (!e) return 1;
        // Positions 1-3 alone: "DDR1" is a free label, and everything else stays for undelete.
        std::memcpy(label_in_index_image(d, e->place) + label_state.offset, "DDR",
                    label_state.width);
        write_label_sector(d, e->place);
        std::printf(image_text::deleted, escape_control_bytes(d.path).c_str(),
                    console_data_set_name(e->label.name).c_str(),
                    label_place_text(e->place).c_str(), e->label.beginning_of_extent_text.c_str(),
                    e->label.end_of_extent_text.c_str());
        return 0;
    });
}
