// SPDX-License-Identifier: MIT
// The middle stage of a conversion: the source file is read record by record (text lines, or
// fixed-size pieces under BINARY), each record converted and placed by the blocking scheme,
// and the blocks written to the data area from state.data_set_start on.
#pragma once

#include <cstddef>
#include <functional>

#include "convert/conversion_state.h"

// Reads the whole source file, writes its records and closes it. Afterwards write_position
// is the sector behind the last one written, records_in_block the records of a final partial
// block (0 when there is none) and record_count the number of records.
void write_records(conversion_state& state);

// The reading alone: for each record of the source file, take_record finds it in
// the run's input_record_buffer and answers the input bytes that its conversion consumed. Its
// argument is how many of the buffer's first bytes the reader took from the file (or owed
// blanks); behind them the buffer holds blanks through index record_length. For a binary
// file it is whole_record. A file whose size changed while it was read ends the program
// (source_changed) once it is read.
void read_records(conversion_state& state,
                  const std::function<std::size_t(std::size_t)>& take_record);

// Ends the program for a source file that cannot be read.
[[noreturn]] void report_read_error(const conversion_state& state);
