// SPDX-License-Identifier: MIT
// The conversion of one source file into one data set: allocation, records, label.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos.h"

struct source_text_notes;  // conversion_state.h

enum class file_outcome { stored, duplicate_refused };

// Converts the file into a data set, or refuses it when its data set name is already on the
// diskette (and the run goes on); every other failure ends the program. The data set name
// comes from the file name, unless one is given (filled with blanks to 8 bytes). notes, when
// given, receives what was seen of the source text. opened, when given, is the source already
// open (standard input, opened in the mode of the kanji code), read in place of the file.
file_outcome convert_file(const std::string& directory_prefix, const std::string& file_name,
                          std::int16_t drive, std::int16_t extension_cylinders,
                          const std::string& data_set_name = "", source_text_notes* notes = nullptr,
                          std::unique_ptr<dos_file> opened = nullptr);

// YYMMDD of the file's last-write date; today when the file cannot be opened (with the
// warning on standard output) or its date is invalid.
std::int32_t file_creation_date(const std::string& path);
