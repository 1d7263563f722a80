/*
 * Disk and console calls with fixed answers that reach no drive: mode setting, reads and writes
 * return constant nonzero codes and leave their buffer and reference arguments untouched, while a
 * flush returns 0.
 */
#include "platform/bios.h"
#include "platform/program_end.h"

std::uint16_t bios_disk_set_mode(std::uint8_t, std::uint8_t, std::uint16_t) { return 0x80; }
std::uint16_t bios_disk_read(std::uint8_t, std::uint16_t, std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*, std::uint16_t&) { return 0x8001; }
std::uint16_t bios_disk_write(std::uint8_t, std::uint16_t, std::uint8_t, std::uint8_t, std::uint16_t, const std::uint8_t*, std::uint16_t&) { return 0x8001; }
std::uint16_t bios_disk_flush(std::uint8_t) { return 0; }
void console_call(std::uint8_t) {}
void read_system_information(std::uint8_t*) {}
void bios_release_drives() {}
