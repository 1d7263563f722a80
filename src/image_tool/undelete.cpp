// SPDX-License-Identifier: MIT
// hostdisk-image undelete: a deleted data set whose extent is still free becomes active again.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/label_edit.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"

namespace {

constexpr const char* command_name = "undelete";

// The labels' code page: the name is found in it.
constexpr option_definition undelete_options[] = {{"--code-page", true}};

}  // namespace

constinit const std::span<const option_definition> undelete_command_options = undelete_options;

int run_undelete(const command_arguments& args) {
    if (!expect_positional(command_name, args,
                           {image_text::missing_image, image_text::missing_name}))
        return 2;
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return 2;
    return edit_labels(command_name, args.positional[0], pages.labels, [&](const diskette& d) {
        std::optional<data_set_entry> e = only_data_set_named(
            command_name, d, deleted_data_sets(d), args.positional[1], image_text::edit_no_deleted);
        if (!e) return 1;
        const std::string path = console_file_name(d.path);
        const std::string name = console_data_set_name(e->label.name);
        // A damaged extent could be the one that holds the deleted data set's sectors now.
        if (auto damaged =
                first_damaged_label(d.of_run->geometry, d.places, d.extension_cylinders)) {
            std::fprintf(stderr, image_text::undelete_damaged, path.c_str(),
                         escape_control_bytes(damaged_label_text(d.of_run->geometry, *damaged,
                                                                 d.extension_cylinders))
                             .c_str());
            return 1;
        }
        if (std::optional<data_set_entry> holder = holder_of_extent(d, e->label)) {
            std::fprintf(stderr, image_text::undelete_extent_used, path.c_str(), name.c_str(),
                         console_data_set_name(data_set_who(holder->place, holder->label)).c_str());
            return 1;
        }
        // Refused where put would refuse a new data set of its name.
        for (const data_set_entry& a : active_data_sets(d))
            if (label_bears_name(a.place.label, e->label.name)) {
                std::fprintf(stderr, image_text::undelete_name_taken, path.c_str(), name.c_str(),
                             label_place_text(a.place).c_str());
                return 1;
            }
        std::memcpy(label_in_index_image(d, e->place) + label_state.offset, "HDR",
                    label_state.width);
        write_label_sector(d, e->place);
        std::printf(image_text::undeleted, escape_control_bytes(d.path).c_str(), name.c_str(),
                    label_place_text(e->place).c_str());
        return 0;
    });
}
