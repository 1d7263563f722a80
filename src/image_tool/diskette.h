// SPDX-License-Identifier: MIT
// A diskette image opened for reading by hostdisk-image list, extract, check and map.
//
// The image goes into a virtual floppy drive (a free drive letter bound to it) and is read the
// way hostdisk reads it: the volume check, the index image load and the sector reads of the
// core library. A failure there ends the program (program_end) without a word from the core;
// report_program_end says in English why, from the program_end value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "base/program_end.h"
#include "disk/run.h"
#include "host/host_file.h"
#include "image/image_formats.h"
#include "image_tool/data_set.h"

// A label sector that the drive could not read, and its status.
struct unreadable_label_sector {
    std::int32_t cchss = 0;
    std::uint16_t status = 0;
};

struct diskette {
    std::string path;
    const diskette_type* type = &diskette_2d;  // as its tracks are recorded
    std::int16_t drive = -1;                   // the drive letter bound to the image, 0 = A
    std::int16_t sector_size = 0;
    std::int16_t extension_cylinders = 0;
    std::array<std::uint8_t, 128> volume_label{};  // VOL1 in the PC code
    std::int16_t label_code_page = 0;              // set before the open: the labels' code page
    std::vector<label_place> places;               // into the run's index_image
    // With label_sectors::go_on, in label order: their slots hold no label (zero bytes).
    std::vector<unreadable_label_sector> unreadable_labels;
    // The run that reads (and for put writes) the diskette: its settings say the drive, the
    // sector size and the extension cylinders; its index image is the label area.
    std::shared_ptr<run> of_run;
};

// Where the writes to the open diskette go: into the image file, or (put --dry-run) into the
// drive's copy of its bytes alone, the file opened for reading only (floppy_keep_in_memory).
enum class diskette_writes { to_file, in_memory };

// A data set label sector that cannot be read: the program ends as hostdisk ends (stop), or
// the label area is read on past it (go_on: list, check and extract name it and read the
// other labels).
enum class label_sectors { stop, go_on };

// Opens the image, checks its volume label and loads its label area. Returns false (with the
// message printed, and its reason in failure when given) when the file cannot be opened; every
// other failure of the diskette itself ends the program.
bool open_diskette(const char* command, const std::string& path, diskette& d,
                   std::string* failure = nullptr,
                   diskette_writes writes = diskette_writes::to_file,
                   label_sectors unreadable = label_sectors::stop);

// Finds the diskette's type from its tracks, reads its volume label into d and checks it for
// that type, setting the geometry, the sector size and the extension cylinders (also in the
// settings); a label the check refuses ends the program, and its message names the field and
// the value found.
void check_diskette_volume_label(diskette& d);

// The bytes of `count` sectors from `first` on, in the order of the geometry; in
// deleted_marks (when given) whether each has a deleted-data mark (its bytes read all the same).
std::vector<std::uint8_t> read_data_sectors(const diskette& d, std::int32_t first,
                                            std::int32_t count,
                                            std::vector<bool>* deleted_marks = nullptr);

// Releases the drive and its binding; also done by report_program_end.
void close_diskette();

// A name in the tool's own messages as the console shows it, in the console's encoding with
// its control bytes escaped: a host file's name or path, or a data set name (Shift-JIS, as the
// labels hold it).
// A container's name as people read it: "D88", "IMD", "HFE", "RAW".
std::string format_shown_name(const image_format& format);
std::string console_file_name(const std::string& host_name);
std::string console_data_set_name(const std::string& sjis_name);

// What is being done with the open diskette, for the message of a failure ("" when reading).
void set_diskette_step(const std::string& step);
// The step "writing FILE", its text made only for the message of a failure.
void set_diskette_step_writing(const std::string& file);

// The active data sets in label order, with their labels read.
struct data_set_entry {
    label_place place;
    data_set_label label;
};
std::vector<data_set_entry> active_data_sets(const diskette& d);

// The deleted data sets in label order: free (DDR1) labels whose extent is still sound (the
// rules of check_extent), as a data set label deleted by an IBM system or by delete keeps it.
// A free label of the logical format describes no extent (its beginning is 75001).
std::vector<data_set_entry> deleted_data_sets(const diskette& d);

// The first active data set in label order whose sound extent shares a sector with the extent
// of the label; nothing when none does (an empty extent shares none).
std::optional<data_set_entry> holder_of_extent(const diskette& d, const data_set_label& label);

// The data sets of that name: the whole data set identifier less its trailing blanks, exactly
// as the label has it, else with the letters a-z of the name taken as A-Z; in label order.
std::vector<data_set_entry> data_sets_named(const std::vector<data_set_entry>& entries,
                                            const std::string& sjis_name);

// Writes the label sector that holds the label place, as the index image holds it, to the
// diskette through the drive's commit: the same flush barrier as put's labels, so the label
// is durable when it returns.
void write_label_sector(const diskette& d, const label_place& place);

// The record layout of a data set on this diskette.
data_set_layout layout_of(const diskette& d, const data_set_label& label);

// The bytes of the image file, read as the drive reads it; false when it cannot be read.
bool read_image_file(const std::string& path, file_bytes& bytes);

// English for a disk status that is not 0: what each of its detail bits means.
std::string status_reasons(std::uint16_t status);

// The exit code for a program_end met while the diskette was read (1), after an English
// message on standard error that says what failed and why.
int report_program_end(const char* command, const program_end& end);
// The why of that message.
std::string program_end_reason(const program_end& end);

// Label text (PC code) for people: ASCII as it is, half-width katakana and double-byte
// characters in UTF-8 or Shift-JIS, every other byte '?'; filled with blanks to width display
// columns (a half-width character one column, a double-byte one two).
std::string label_text_for_people(const std::string& pc_text, bool utf8, std::size_t width = 0);
