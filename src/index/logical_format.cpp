#include "index/logical_format.h"
#include "platform/program_end.h"

void confirm_and_format(std::int16_t, std::int16_t) { end_program(1); }
std::int16_t format_index_cylinder(std::int16_t, std::int16_t, std::int16_t, std::uint8_t*) { end_program(1); }
