#include "driver/settings.h"
#include "index/logical_format.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/messages.h"
#include "platform/program_end.h"

void confirm_and_format(std::int16_t drive, std::int16_t extension_cylinders) {
    console_text(text::highlight_on);
    console_text(text::format_warning);
    console_text(text::format_question);
    console_text(text::highlight_off);
    if (read_format_answer(dos_read_key) == 'N') {
        console_text(text::format_aborted);
        end_program(0);
    }
    console_text(text::erase_line);
    console_text(text::formatting_index);
    format_index_cylinder(drive, settings.data_sector_size, extension_cylinders,
                          settings.index_image.data());
    console_text(text::erase_line);
    console_call(1);
}
