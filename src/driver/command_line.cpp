#include "driver/command_line.h"
#include "platform/program_end.h"

// Not built yet.
std::int16_t parse_command_line(int, char**) { end_program(1); }
std::int16_t read_option_number(const char*) { return 0; }
