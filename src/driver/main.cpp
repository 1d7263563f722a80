// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "console/messages.h"
#include "driver/driver.h"
#include "host/drives.h"
#include "host/host_process.h"

// Readies the process and memory first, then fills the drive table before the run; a failed check
// exits with 1.
int main(int argc, char** argv) {
    if (!host_process_start()) return 1;
    if (!host_memory_available()) {
        console_text_without_memory(text::not_enough_memory);
        return 1;
    }
    read_drives_from_environment();
    return run_hostdisk(argc, argv);
}
