// SPDX-License-Identifier: MIT
// The conversion of one source file into one data set: allocation, records, label.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/run_events.h"
#include "disk/run.h"
#include "dos/dos.h"

enum class file_outcome { stored, duplicate_refused };

// Converts the file into a data set on the run's diskette (its settings' drive, with its
// extension cylinders and index image), or refuses it when its data set name is already on
// the diskette (and the run goes on); every other failure ends the program. What happens on
// the way goes to the run's events. The data set name comes from the file name, unless one is
// given (filled with blanks to 8 bytes). opened, when given, is the source already open
// (standard input, opened in the mode of the kanji code), read in place of the file.
file_outcome convert_file(run& of_run, const std::string& directory_prefix,
                          const std::string& file_name, const std::string& data_set_name = "",
                          std::unique_ptr<dos_file> opened = nullptr);

// YYMMDD of the file's last-write date; today when the file cannot be opened (said to the
// events: file_undated) or its date is invalid.
std::int32_t file_creation_date(run_events& events, const std::string& path);
