// SPDX-License-Identifier: MIT
// The bit cells of an IBM track, FM or MFM: a track of sectors encoded with the ID fields,
// address marks, gaps and CRCs of the IBM format, and the sectors found again in a run of
// cells.
//
// Cells are one byte each, 1 for a flux transition, in the order of time. FM has a clock and a
// data cell for every bit (the clock cell 1 but in the address marks: FC with clock D7, FE, FB
// and F8 with clock C7); MFM a clock cell that is 1 only between two 0 data bits, and its
// sync bytes A1 and C2 with one clock cell left out (4489h, 5224h). The CRC is CCITT (1021h)
// from FFFFh over the marks (MFM: the three A1 and the mark byte), the ID or the data.
//
// Layout of a track (bytes): FM (IBM 3740) gap 4a 40 x FF, 6 x 00, index mark, gap 1 26 x FF,
// then per sector 6 x 00, ID mark, C H R N, CRC, gap 2 11 x FF, 6 x 00, data mark, data, CRC,
// gap 3 x FF; MFM (IBM System/34) gap 4a 80 x 4E, 12 x 00, 3 x C2, FC, gap 1 50 x 4E, per
// sector 12 x 00, 3 x A1, FE, C H R N, CRC, gap 2 22 x 4E, 12 x 00, 3 x A1, FB, data, CRC,
// gap 3 x 4E; the rest of the revolution gap 4b.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/disk_image.h"

// Gap 3 of the IBM formats for a size code: FM 27, 42, 58 (128, 256, 512 bytes), MFM 54 for
// 256 bytes, 84 for 512, 116 for 1024.
int ibm_gap_3(recording mode, std::uint8_t size_code);

// The cells of one revolution of the track, `cells` long (a track too long for it is cut
// there): its sectors in their order, a sector without data (has_data false) as an ID alone,
// a deleted one with the mark F8, one with a data error with its data CRC inverted.
std::vector<std::uint8_t> encode_ibm_track(const image_track& track, std::size_t cells);

// The bytes of the track as encode_ibm_track lays them out, up to the end of its last sector's
// gap 3 (each byte 16 cells, FM and MFM alike): more than a revolution holds cannot be written.
std::size_t ibm_track_bytes(const image_track& track);

// The cells of a sector's data field from its mark byte on (the mark, FB or F8, the data and
// the CRC, good or inverted for a data error; MFM: as behind the three A1 syncs), the same cells
// that encode_ibm_track writes there: for a data field written anew in place.
std::vector<std::uint8_t> encode_data_field(const image_sector& sector, recording mode);

// The CRC of the bytes, from `crc` on.
std::uint16_t ibm_crc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

// The sectors found in the cells in the given recording, in the order met: each ID field with
// a good CRC, with the data field that follows it within the track (its CRC checked, the
// deleted mark read); an ID with no data field behind it has has_data false. Each sector's
// record_offset is the cell where its data field's mark byte begins (where encode_data_field's
// cells go).
std::vector<image_sector> decode_ibm_track(std::span<const std::uint8_t> cells, recording mode);
