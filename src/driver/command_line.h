// The command line and the environment variable KC, read into settings.
#pragma once

#include <cstdint>

// 0: the run can go on; 1: fewer than two arguments (the caller shows the usage screen).
// Every other outcome (/H, errors) ends the program inside.
std::int16_t parse_command_line(int argument_count, char** arguments);

// The option stage of parse_command_line, once the destination's volume label has given
// settings.data_sector_size and settings.extension_cylinders: the defaults, the options from
// argument 3 on, the blocking figures and the two record buffers. Errors end the program.
void read_options(int argument_count, char** arguments);

// The lenient option number reader: from the third character of the argument on, blanks and
// tabs skipped, optional sign, decimal digits; taken modulo 65536 as a signed 16-bit value.
std::int16_t read_option_number(const char* argument);

