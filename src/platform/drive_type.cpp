/*
 * Takes any 16-bit value and returns at once, without effect.
 */
#include "platform/drive_type.h"
#include "platform/program_end.h"

void check_drive_type(std::int16_t) {}
