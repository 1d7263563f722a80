/*
 * Defines the constant code lookup tables, each indexed directly by one byte value.
 */
#include "convert/code_tables.h"
#include "platform/program_end.h"

const std::uint8_t ank_to_ebcdic[256] = {};
const std::uint8_t ebcdic_to_ank[256] = {};
const std::uint8_t jis_row_to_ank[256] = {};
const std::uint8_t ank_to_jis_row[256] = {};
