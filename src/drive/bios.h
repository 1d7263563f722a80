// SPDX-License-Identifier: MIT
// The machine services that hostdisk reaches the diskette through: the disk BIOS (mode set,
// sector read, multi-sector write), the display service console_call and the
// system-information call. Here they work on the virtual 1 MB floppy drives (floppy.h): the
// disk services on the drives of the run that calls them, passed in.
//
// Status word of a read or write: AH zero-extended when bit 7 of AH is clear; when it is set,
// AH x 256 OR CX (the detail bits in the low byte). 0 means done.
#pragma once

#include <cstdint>
#include <string>

#include "drive/floppy.h"

// AH = 00h. mode: 80h (128-byte FM sectors), 01h, 02h, 03h (256-, 512-, 1024-byte MFM);
// geometry: BH = 02h, BL = sectors per track. Returns AH zero-extended.
std::uint16_t bios_disk_set_mode(floppy_drives& drives, std::uint8_t device_code, std::uint8_t mode,
                                 std::uint16_t geometry);

// AH = 05h / 06h. device_code = 20h OR drive. out receives BX on return (not used).
std::uint16_t bios_disk_read(floppy_drives& drives, std::uint8_t device_code,
                             std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector,
                             std::uint16_t count, std::uint8_t* buffer, std::uint16_t& out);
std::uint16_t bios_disk_write(floppy_drives& drives, std::uint8_t device_code,
                              std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector,
                              std::uint16_t count, const std::uint8_t* buffer, std::uint16_t& out);

// The flush barrier: every sector written so far is made durable before this returns.
// Returns a status as a write does.
std::uint16_t bios_disk_flush(floppy_drives& drives, std::uint8_t device_code);

// Interrupt 91h function 0Bh; no visible effect here, only a trace line.
void console_call(std::uint8_t flag);

// Interrupt 8Eh function 00h: fills the 200-byte buffer; the entry of drive d is the byte at
// 30h + 2 x d, 0 for a 1 MB floppy drive.
void read_system_information(std::uint8_t* buffer);

// Releases every drive's image (flushes, unlocks, closes). Called at the end of the run.
// False when the last writes of a drive could not be made durable: the front end says so.
bool bios_release_drives(floppy_drives& drives);

// Binds a drive letter (0 = A) to a host path for as long as the object lives, then gives the
// letter its former binding back. The drive is released when the binding starts and when it
// ends (in the run's drives given), so no image stays held under a letter that names another
// file; the other drives keep what they hold (put keeps its diskette while it binds the
// directory of each file).
class bound_drive {
  public:
    bound_drive(floppy_drives& drives, int drive, std::string path);
    bound_drive(floppy_drives& drives, char letter,
                std::string path) = delete;  // a drive number, not its letter
    ~bound_drive();
    bound_drive(const bound_drive&) = delete;
    bound_drive& operator=(const bound_drive&) = delete;

  private:
    floppy_drives& drives_;
    int drive_;
    std::string previous_;
};
