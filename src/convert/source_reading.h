// The code of a source text file on its way into records: a UTF-8 file (HOSTDISK_SOURCE) is
// read whole and converted to Shift-JIS first; a Shift-JIS run looks at the file's start to
// warn when it seems to be UTF-8. What was found is told behind the file's console line.
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_state.h"

// Before the first record of a text file (not BINARY): converts the source or looks at it, by
// settings.source. A read error ends the program.
void prepare_source_text(conversion_state& state);

// The lines about the file's code, after its console line has ended.
void report_source_text(const conversion_state& state, const std::string& file_name);
