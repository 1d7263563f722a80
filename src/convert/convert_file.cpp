#include "convert/convert_file.h"

#include "platform/program_end.h"

std::int16_t convert_file(const std::string&, const std::string&, std::int16_t, std::int16_t) {
    end_program(1);
}
std::int32_t file_creation_date(const std::string&) {
    return 0;
}
