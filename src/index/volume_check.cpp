#include "index/volume_check.h"
#include "platform/program_end.h"

std::int16_t check_volume_label(std::int16_t, std::int16_t&, std::int16_t&) { end_program(1); }
