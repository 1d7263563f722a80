#include "platform/disk_error.h"

#include "platform/console.h"
#include "platform/disk_status.h"
#include "platform/messages.h"
#include "platform/program_end.h"

bool disk_status_accepted(std::uint16_t status) {
    return status == disk_status::done || status == disk_status::deleted_mark_only;
}

std::uint16_t report_disk_error(std::uint16_t status, std::int32_t position) {
    if (disk_status_accepted(status)) return 0;
    console_text(text::disk_error_begin);
    if (status == disk_status::no_such_drive) {
        console_text(text::disk_error_drive_number);
    } else {
        // One message per detail bit of the low byte, from 01h up; the high byte is not looked at.
        for (const disk_status::detail& d : disk_status::details)
            if (status & d.bit) console_text(d.message);
    }
    console_text(text::disk_error_end);
    end_program({1, end_reason::disk_error, status, position});
}
