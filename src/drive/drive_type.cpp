// SPDX-License-Identifier: MIT
#include "drive/drive_type.h"

#include "base/program_end.h"
#include "drive/bios.h"

// Lets the program go on or ends it by one system-information byte, fetched anew on each call.
void check_drive_type(std::int16_t drive_number) {
    std::uint8_t system_information[200];
    read_system_information(system_information);
    // Drive 2 reads offset 34h; drive numbers 0 to 75 stay inside the 200 bytes.
    if (system_information[0x30 + 2 * drive_number] != 0)
        end_program({1, end_reason::not_a_1mb_floppy});
}
