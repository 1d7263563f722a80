// SPDX-License-Identifier: MIT
// The last stage of a conversion: the free label slot becomes the data set's HDR1 label,
// stored in the index image and written to the diskette.
#pragma once

#include "convert/conversion_state.h"

// Makes the label at free_half of state.label_copy a fresh free label of the volume's sector
// size (settings.data_sector_size), whatever the slot held, and fills in name, extent, end of
// data, blocking figures by scheme, exchange type and creation date. Steps write_position back
// one sector (to the end of extent).
void complete_label(conversion_state& state);

// Copies the completed label sector into the index image and writes it to the diskette,
// after the data set's sectors have been made durable; then shows the record count.
void store_label(conversion_state& state);
