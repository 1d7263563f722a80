// SPDX-License-Identifier: MIT
// The disk BIOS status word and what each of its values means, in one table for the drive
// that sets them, the disk error reporting that prints them and the front ends that explain
// them. The mode set returns AH alone (bit 7 clear); a transfer sets bit 7 of AH and puts its
// detail bits into CX, so its status is 80xxh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/messages.h"

namespace disk_status {

inline constexpr std::uint16_t done = 0x0000;
inline constexpr std::uint16_t mode_not_ready = 0x0001;     // the mode set finds no diskette
inline constexpr std::uint16_t no_such_drive = 0x0002;      // reported as a wrong drive number
inline constexpr std::uint16_t transfer = 0x8000;           // AH bit 7: the detail is in CX
inline constexpr std::uint16_t deleted_mark_only = 0x8004;  // accepted: the transfer was made

// The detail bits of the low byte.
inline constexpr std::uint8_t not_ready = 0x01;
inline constexpr std::uint8_t write_protected = 0x02;
inline constexpr std::uint8_t deleted_mark = 0x04;
inline constexpr std::uint8_t record_not_found = 0x08;
inline constexpr std::uint8_t crc_error = 0x10;
inline constexpr std::uint8_t data_lost = 0x20;
inline constexpr std::uint8_t time_over = 0x40;
inline constexpr std::uint8_t dma_error = 0x80;

struct detail {
    std::uint8_t bit;
    const char* message;  // the disk error reporting's line for the bit
};

// In the order the reporting prints them, from 01h up.
inline constexpr detail details[] = {
    {not_ready, text::disk_error_not_ready},
    {write_protected, text::disk_error_write_protected},
    {deleted_mark, text::disk_error_deleted_mark},
    {record_not_found, text::disk_error_record_not_found},
    {crc_error, text::disk_error_crc},
    {data_lost, text::disk_error_data_lost},
    {time_over, text::disk_error_time_over},
    {dma_error, text::disk_error_dma},
};

}  // namespace disk_status
