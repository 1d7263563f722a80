// SPDX-License-Identifier: MIT
// The virtual 1 MB floppy drives: a drive letter bound to a file path (drives.h) is a drive
// with 77 cylinders and 2 heads at 500 kbit/s, the file (D88 or IMD) its diskette.
//
// The drives belong to a run (floppy_drives): the image is opened and locked (flock, without
// waiting) by the run's first operation on the drive and kept until the run releases it
// (floppy_release_all), so that two runs of one process hold their diskettes each in their
// own drives. Sectors are looked up by their ID on the addressed track;
// writes go to the file in place; floppy_flush makes them durable. The disk BIOS (bios.h) is
// the only caller of the transfers; the status values are listed in floppy.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "image/image_formats.h"

namespace floppy_internal {
struct drive_set;  // floppy_drive.h
}

// The 16 drives of one run (A to P) with what each holds: the image opened and locked, its
// bytes and sector table, its gathered writes, the mode set. Movable, not copyable; dropped
// without a flush (a run releases its drives first).
class floppy_drives {
  public:
    floppy_drives();
    ~floppy_drives();
    floppy_drives(floppy_drives&&) noexcept;
    floppy_drives& operator=(floppy_drives&&) noexcept;
    floppy_drives(const floppy_drives&) = delete;
    floppy_drives& operator=(const floppy_drives&) = delete;
    floppy_internal::drive_set& set() { return *set_; }

  private:
    std::unique_ptr<floppy_internal::drive_set> set_;
};

// drive: 0 = A ... 15 = P. mode and geometry as the disk BIOS mode set takes them.
std::uint16_t floppy_set_mode(floppy_drives& drives, int drive, std::uint8_t mode,
                              std::uint16_t geometry);
std::uint16_t floppy_read(floppy_drives& drives, int drive, std::uint16_t cylinder,
                          std::uint8_t head, std::uint8_t sector, std::uint16_t count,
                          std::uint8_t* buffer);
std::uint16_t floppy_write(floppy_drives& drives, int drive, std::uint16_t cylinder,
                           std::uint8_t head, std::uint8_t sector, std::uint16_t count,
                           const std::uint8_t* buffer);
// The data of one sector (MFM: size code 1 to 3; FM: 0 to 3) where the image holds it, for a
// reader that only looks (hostdisk-image): the bytes that floppy_read gives after a mode set
// of that size code and recording, without a copy. Empty where that read would not be clean (no
// such sector, a deleted mark, a data error, the drive not ready) and for a sector that the file
// keeps as its fill. Valid until the drive is released or written.
std::span<const std::uint8_t> floppy_sector_view(floppy_drives& drives, int drive,
                                                 std::uint8_t size_code, std::uint16_t cylinder,
                                                 std::uint8_t head, std::uint8_t sector,
                                                 recording mode = recording::mfm);

// Keeps the diskette of a drive in memory (a dry run): from the drive's next look for a
// diskette on, its image file is opened for reading only (and locked as for a run), and every
// write, flush and rewriting of the image changes only the drive's copy of its bytes. The drive
// answers as it would with the file: a file that could not be opened for writing, or that has
// to be written anew and has more than one hard link, is write-protected here too. Kept until
// it is set otherwise.
void floppy_keep_in_memory(floppy_drives& drives, int drive, bool in_memory);
// Whether the drive has refused a write as write-protected because the image file has more
// than one hard link (an IMD that would have to be written anew), since it last looked for a
// diskette (a release of the drives does not forget it): for a front end that says why in its
// own words after the stop (hostdisk's console says it in a line of its own).
bool floppy_refused_for_links(floppy_drives& drives, int drive);

// The flush barrier: what was written so far becomes durable (nothing is done when nothing
// was written since the last one).
std::uint16_t floppy_flush(floppy_drives& drives, int drive);

// Flushes, unlocks and closes the drive's image; the next operation opens it again. False when
// the last flush failed.
bool floppy_release(floppy_drives& drives, int drive);
// The same for every drive.
bool floppy_release_all(floppy_drives& drives);

// How often the drives made the host sync an image or wrote one anew (since the start of the
// process), for tests and benchmarks.
struct floppy_counters {
    long flushes = 0;
    long rewrites = 0;
};
floppy_counters floppy_counters_now();

// The physical format: writes a new image file at path in the named format ("d88", "imd")
// holding the whole diskette in the IBM layout (blank_diskette) with data sectors of
// data_sector_size bytes (256, 512 or 1024), every byte fill. No labels. The file appears
// whole or not at all. An existing file is replaced only with replace_existing, and never
// while a run holds it. Returns 0 or an errno value (EINVAL for an unknown format or size,
// EEXIST, EBUSY when the image is in use).
int physical_format(const std::string& path, std::string_view format_name, int data_sector_size,
                    std::uint8_t fill, bool replace_existing,
                    sector_storage storage = sector_storage::compact);
// The same for a diskette of any type and one of its data sector sizes.
struct diskette_type;
int physical_format(const std::string& path, std::string_view format_name,
                    const diskette_type& type, int data_sector_size, std::uint8_t fill,
                    bool replace_existing, sector_storage storage = sector_storage::compact);
