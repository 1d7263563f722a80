#include "convert/convert_record.h"
#include "platform/program_end.h"

std::uint16_t sjis_to_jis(std::uint16_t) { return 0; }
int convert_record() { return 0; }
