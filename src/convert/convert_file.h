// The conversion of one source file into one data set: allocation, records, label.
#pragma once

#include <cstdint>
#include <string>

// Converts the file or refuses it as a duplicate (and returns); every other failure ends the
// program.
std::int16_t convert_file(const std::string& directory_prefix, const std::string& file_name,
                          std::int16_t drive, std::int16_t extension_cylinders);

// YYMMDD of the file's last-write date; today when the file cannot be opened (with the
// warning on standard output) or its date is invalid.
std::int32_t file_creation_date(const std::string& path);
