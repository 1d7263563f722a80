#include "platform/disk_error.h"
#include "platform/program_end.h"

std::uint16_t report_disk_error(std::uint16_t) { end_program(1); }
