// SPDX-License-Identifier: MIT
#include "drive/bios.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "drive/disk_status.h"
#include "drive/floppy.h"
#include "host/drives.h"
#include "host/seam_log.h"

namespace {

using disk_status::no_such_drive;

// System-information entries: 0 is a 1 MB floppy drive (a letter bound to an image file).
constexpr std::uint8_t entry_floppy = 0x00;
constexpr std::uint8_t entry_directory = 0x80;  // a host directory drive
constexpr std::uint8_t entry_none = 0xFF;       // no drive behind the letter
constexpr std::size_t system_information_size = 200;
constexpr std::size_t drive_type_table = 0x30;

// Whether the drive table names a trace file: the calls ask before they trace, so that a run
// without one pays nothing for the trace's arguments.
[[gnu::always_inline]] inline bool tracing() {
    return !drives_of_run().trace.empty();
}

// The trace of the drive table names a file that gets one line per call, appended (seam_log.h:
// which files it may be, and what is said when it cannot be written).
[[gnu::format(printf, 1, 2)]] void trace(const char* format, ...) {
    static seam_log log{"HOSTDISK_TRACE"};
    char line[80];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    line[length] = '\n';
    seam_log_append(log, drives_of_run().trace, {line, static_cast<std::size_t>(length) + 1});
}

// The drive of a device code 20h OR drive; -1 for any other code.
int drive_of(std::uint8_t device_code) {
    return (device_code & 0xF0) == 0x20 ? device_code & 0x0F : -1;
}

}  // namespace

std::uint16_t bios_disk_set_mode(floppy_drives& drives, std::uint8_t device_code, std::uint8_t mode,
                                 std::uint16_t geometry) {
    int drive = drive_of(device_code);
    std::uint16_t status =
        drive < 0 ? no_such_drive : floppy_set_mode(drives, drive, mode, geometry);
    if (tracing()) trace("set_mode %02X %02X %04X -> %04X", device_code, mode, geometry, status);
    return status;
}

std::uint16_t bios_disk_read(floppy_drives& drives, std::uint8_t device_code,
                             std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector,
                             std::uint16_t count, std::uint8_t* buffer, std::uint16_t& out) {
    int drive = drive_of(device_code);
    std::uint16_t status = drive < 0
                               ? no_such_drive
                               : floppy_read(drives, drive, cylinder, head, sector, count, buffer);
    out = status == 0 ? count : 0;
    if (tracing())
        trace("read %02X %u %u %u %u -> %04X", device_code, cylinder, head, sector, count, status);
    return status;
}

std::uint16_t bios_disk_write(floppy_drives& drives, std::uint8_t device_code,
                              std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector,
                              std::uint16_t count, const std::uint8_t* buffer, std::uint16_t& out) {
    int drive = drive_of(device_code);
    std::uint16_t status = drive < 0
                               ? no_such_drive
                               : floppy_write(drives, drive, cylinder, head, sector, count, buffer);
    out = status == 0 ? count : 0;
    if (tracing())
        trace("write %02X %u %u %u %u -> %04X", device_code, cylinder, head, sector, count, status);
    return status;
}

std::uint16_t bios_disk_flush(floppy_drives& drives, std::uint8_t device_code) {
    int drive = drive_of(device_code);
    return drive < 0 ? no_such_drive : floppy_flush(drives, drive);
}

void console_call(std::uint8_t flag) {
    if (tracing()) trace("console_call %u", flag);
}

void read_system_information(std::uint8_t* buffer) {
    if (tracing()) trace("system_information");
    std::memset(buffer, 0, system_information_size);
    for (int drive = 0; drive < 16; ++drive) {
        drive_kind kind = drive_binding_for(drive).kind;
        buffer[drive_type_table + 2 * static_cast<std::size_t>(drive)] =
            kind == drive_kind::floppy      ? entry_floppy
            : kind == drive_kind::directory ? entry_directory
                                            : entry_none;
    }
}

bool bios_release_drives(floppy_drives& drives) {
    return floppy_release_all(drives);
}

bound_drive::bound_drive(floppy_drives& drives, int drive, std::string path)
    : drives_(drives), drive_(drive) {
    floppy_release(drives, drive);
    std::string& bound = drives_of_run().paths.at(static_cast<std::size_t>(drive));
    previous_ = std::exchange(bound, std::move(path));
}

bound_drive::~bound_drive() {
    floppy_release(drives_, drive_);
    drives_of_run().paths[static_cast<std::size_t>(drive_)] = std::move(previous_);
}
