// SPDX-License-Identifier: MIT
#include "image_tool/label_edit.h"

#include <cstdio>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "disk/disk_address.h"
#include "dos/dos_names.h"
#include "image_tool/texts.h"
#include "index/labels.h"

// Whatever edit returns, the drive is closed before the code goes back to the caller. A
// program_end thrown by the opening, the edit or the closing is turned into a message and an exit
// code here.
int edit_labels(const char* command, const std::string& image, std::int16_t label_page,
                const std::function<int(const diskette&)>& edit) {
    try {
        diskette d;
        // Set before the open, because the labels are read in this code page.
        d.label_code_page = label_page;
        if (!open_diskette(command, image, d)) return 1;
        int code = edit(d);
        close_diskette();
        return code;
    } catch (const program_end& end) {
        return report_program_end(command, end);
    }
}

std::optional<data_set_entry> only_data_set_named(const char* command, const diskette& d,
                                                  const std::vector<data_set_entry>& entries,
                                                  const std::string& name, const char* none_text) {
    // The comparison uses the converted name, while the messages show the name as it was typed.
    std::vector<data_set_entry> found = data_sets_named(entries, host_name_in_sjis(name).bytes);
    const std::string path = console_file_name(d.path);
    const std::string shown = console_file_name(name);
    if (found.empty()) {
        std::fprintf(stderr, none_text, command, path.c_str(), shown.c_str());
        return std::nullopt;
    }
    if (found.size() > 1) {
        std::string places;
        for (const data_set_entry& e : found)
            places += (places.empty() ? "" : ", ") + label_place_text(e.place);
        std::fprintf(stderr, image_text::edit_ambiguous, command, path.c_str(), shown.c_str(),
                     places.c_str());
        return std::nullopt;
    }
    return found[0];
}

// The half picks the label within its sector's slot: half 0 is the slot's start, half 1 lies
// label_size bytes on. The pointer leads into the run's own index image, so a write through it
// changes that image although d is const.
std::uint8_t* label_in_index_image(const diskette& d, const label_place& place) {
    return d.of_run->state.index_image.data() + image_slot_offset(place.sector) +
           static_cast<std::size_t>(place.half) * label_size;
}
