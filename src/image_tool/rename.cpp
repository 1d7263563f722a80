// SPDX-License-Identifier: MIT
// hostdisk-image rename: an active data set's identifier written anew.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/label_edit.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"

namespace {

// Checks the arguments and the code page first, then hands edit_labels a callback that does the
// work on the diskette. The callback finds the one active label with the old name, refuses a new
// name that another active label bears, and changes the identifier in the index image before that
// label's sector is written. Bad arguments return 2 before edit_labels is called; a refusal in the
// callback returns 1.
constexpr const char* command_name = "rename";

// The labels' code page: the old name is found, and the new one written, in it.
constexpr option_definition rename_options[] = {{"--code-page", true}};

}  // namespace

constinit const std::span<const option_definition> rename_command_options = rename_options;

int run_rename(const command_arguments& args) {
    if (!expect_positional(command_name, args,
                           {image_text::missing_image, image_text::missing_old_name,
                            image_text::missing_new_name}))
        return 2;
    code_page_choice pages;
    // Must come before the new name is examined, because data_set_name_value judges it by
    // pages.labels.
    if (!read_code_page_options(command_name, args, pages)) return 2;
    std::optional<data_set_name_text> new_name =
        data_set_name_value(args.positional[2], pages.labels);
    if (!new_name) {
        report_bad_value(command_name, image_text::new_name_argument, args.positional[2],
                         image_text::data_set_name_values);
        return 2;
    }
    if (new_name->kanji) warn_kanji_name(command_name, new_name->name);
    return edit_labels(command_name, args.positional[0], pages.labels, [&](const diskette& d) {
        std::vector<data_set_entry> active = active_data_sets(d);
        std::optional<data_set_entry> e = only_data_set_named(
            command_name, d, active, args.positional[1], image_text::edit_no_active);
        if (!e) return 1;
        // Refused where put would refuse a new data set of that name.
        for (const data_set_entry& a : active)
            if (label_place_text(a.place) != label_place_text(e->place) &&
                label_bears_name(a.place.label, new_name->name)) {
                // The data set's own label is passed over by its place, so a new name that only it
                // bears is not refused.
                std::fprintf(stderr, image_text::rename_name_taken,
                             console_file_name(d.path).c_str(),
                             console_data_set_name(new_name->name).c_str(),
                             label_place_text(a.place).c_str());
                return 1;
            }
        std::string identifier = new_name->name;
        // Blanks fill the field, so no tail of a longer old name stays: at width 17, STOCK is
        // followed by 12 blanks. The memcpy below also needs the full width to read.
        identifier.resize(data_set_identifier.width, ' ');
        std::memcpy(label_in_index_image(d, e->place) + data_set_identifier.offset,
                    identifier.data(), data_set_identifier.width);
        // Gets only the label's place, so the identifier has to be in the index image by now.
        write_label_sector(d, e->place);
        std::printf(image_text::renamed, escape_control_bytes(d.path).c_str(),
                    console_data_set_name(e->label.name).c_str(),
                    console_data_set_name(new_name->name).c_str(),
                    label_place_text(e->place).c_str());
        return 0;
    });
}
