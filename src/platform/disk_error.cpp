#include "platform/disk_error.h"

#include "platform/console.h"
#include "platform/messages.h"
#include "platform/program_end.h"

namespace {

constexpr std::uint16_t deleted_mark_only = 0x8004;  // accepted: the transfer was made
constexpr std::uint16_t drive_number_wrong = 0x0002;

}  // namespace

bool disk_status_accepted(std::uint16_t status) {
    return status == 0 || status == deleted_mark_only;
}

std::uint16_t report_disk_error(std::uint16_t status) {
    if (disk_status_accepted(status)) return 0;
    console_text(text::disk_error_begin);
    if (status == drive_number_wrong) {
        console_text(text::disk_error_drive_number);
    } else {
        // One message per detail bit of the low byte, from 01h up; the high byte is not looked at.
        for (int bit = 0; bit < 8; ++bit)
            if (status & (1u << bit)) console_text(text::disk_error_bits[bit]);
    }
    console_text(text::disk_error_end);
    end_program(1);
}
