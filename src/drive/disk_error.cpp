// SPDX-License-Identifier: MIT
#include "drive/disk_error.h"

#include "base/program_end.h"
#include "drive/disk_status.h"

// Decides whether a disk status lets the program go on or ends it.
bool disk_status_accepted(std::uint16_t status) {
    // The whole word is compared, so 8014h, a deleted mark together with a CRC error, is not
    // accepted.
    return status == disk_status::done || status == disk_status::deleted_mark_only;
}

std::uint16_t report_disk_error(std::uint16_t status, std::int32_t position) {
    if (disk_status_accepted(status)) return 0;
    end_program({1, end_reason::disk_error, status, position});
}
