#include "disk/disk_address.h"
#include "platform/program_end.h"

void set_geometry_sector_size(std::int16_t) {}
std::int16_t geometry_sector_size() { return 0; }
void disk_address_decode(disk_address&) {}
void disk_address_next(disk_address&) {}
void disk_address_prev(disk_address&) {}
std::uint16_t image_slot_offset(const disk_address&) { return 0; }
int check_disk_full(const disk_address&) { return 0; }
