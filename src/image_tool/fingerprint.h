// SPDX-License-Identifier: MIT
// SHA-256 fingerprints of what a diskette holds, made from the sectors as the drive reads
// them (never from the bytes of the image file), so that one diskette gives the same
// fingerprints in every container: D88 and IMD alike.
//
// The label area: every sector of cylinder 0 in order, as recorded (EBCDIC, not translated):
// head 0 sectors 1 to 26 (128 bytes each), then head 1 sectors 1 to 26 (256 bytes each).
// A data set: the bytes of its records from its beginning of extent to its end of data, as
// recorded and one after the other: the records alone, without the fill behind the last
// record of a block or of a sector.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image_tool/diskette.h"

// SHA-256 (nettle's) of the pieces one after the other: 64 lower-case hex digits.
std::string sha256_hex(std::span<const std::span<const std::uint8_t>> pieces);

// The fingerprint of the label area of the open diskette; nothing when a sector of cylinder 0
// cannot be read.
std::optional<std::string> label_area_fingerprint(const diskette& d);
