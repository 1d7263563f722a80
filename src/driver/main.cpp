/*
 * Sets up process and drives first, then hands over to run_hostdisk.
 */
#include "driver/driver.h"
#include "platform/drives.h"
#include "platform/host_process.h"

int main(int argc, char** argv) {
    if (!host_process_start()) return 1;
    read_drives_from_environment();
    return run_hostdisk(argc, argv);
}
