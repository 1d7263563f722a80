// SPDX-License-Identifier: MIT
#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "dos/dos.h"
#include "drive/bios.h"
#include "index/logical_format.h"

// Puts the decision to overwrite the label area to the user, and reaches the format only on a 'Y';
// the caller's image is then built by that format instead of being read from the diskette.
void confirm_and_format(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                        std::int16_t data_sector_size, std::int16_t extension_cylinders,
                        std::uint8_t* image) {
    console_text(text::highlight_on);
    console_text(text::format_warning);
    console_text(text::format_question);
    console_text(text::highlight_off);
    char answer = read_format_answer(dos_read_key);
    // Everything but 'Y' counts as a refusal. This relies on end_program not returning, since
    // nothing else here keeps a refusal from the format.
    if (answer != 'Y') {
        // A real N is a completed run; an input that ended without an answer is not.
        end_program({answer == 'N' ? 0 : 1, end_reason::format_declined});
    }
    console_text(text::erase_line);
    console_text(text::formatting_index);
    format_index_cylinder(drives, geometry, drive, data_sector_size, extension_cylinders, image);
    console_text(text::erase_line);
    console_call(1);
}
