// SPDX-License-Identifier: MIT
// What delete, undelete and rename share: the image opened for writing, the one data set a
// name names, and the label changed in the index image and written through the drive's commit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image_tool/diskette.h"

// Opens the image for writing, its labels read and written in the code page (code_page_value),
// and returns what edit returns (0 done, 1 refused after its message); a failure of the
// diskette is said as every command says it (1). The drive is released either way.
int edit_labels(const char* command, const std::string& image, std::int16_t label_page,
                const std::function<int(const diskette&)>& edit);

// The one entry of that name, by the whole data set identifier (a name typed in UTF-8 is
// converted to the labels' Shift-JIS); nothing after a message when there is none (none_text:
// command, path, name) or more than one.
std::optional<data_set_entry> only_data_set_named(const char* command, const diskette& d,
                                                  const std::vector<data_set_entry>& entries,
                                                  const std::string& name, const char* none_text);

// The label's 128 bytes in the index image (PC code), to be changed before write_label_sector.
std::uint8_t* label_in_index_image(const diskette& d, const label_place& place);
