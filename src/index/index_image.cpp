#include "index/index_image.h"
#include "platform/program_end.h"

std::int16_t prepare_index_image(std::int16_t, std::int16_t) { end_program(1); }
