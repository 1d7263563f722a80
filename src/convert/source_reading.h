// SPDX-License-Identifier: MIT
// The code of a source text file on its way into records: a UTF-8 file (HOSTDISK_SOURCE, or the
// automatic choice) is converted to Shift-JIS as it is read; a Shift-JIS run looks at the
// file's start to warn when it seems to be UTF-8. The automatic choice reads the text up to its
// end first, or as far as the diskette could take it: what it read is kept (bounded by the free
// data area) and read again by the records. What was found goes to the run's events once the
// file is stored (source_noted).
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_state.h"

// Before the first record of a text file (not BINARY): converts the source or looks at it, by
// the settings' source. A read error ends the program.
void prepare_source_text(conversion_state& state);

// After the last record: whether the source file's size changed while it was read (it grew or
// was cut), so that what was read may not be the whole file.
bool source_changed_size(const conversion_state& state);
