#include "disk/sector_io.h"
#include "platform/program_end.h"

std::uint16_t write_sectors(std::int16_t, const disk_address&, const std::uint8_t*, std::int16_t) { end_program(1); }
std::uint16_t read_sector(std::int16_t, const disk_address&, std::uint8_t*) { end_program(1); }
void flush_sectors(std::int16_t) {}
void labels_to_pc(std::uint8_t*, std::int32_t) {}
void labels_to_ebcdic(std::uint8_t*, std::int32_t) {}
