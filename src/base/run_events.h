// SPDX-License-Identifier: MIT
// What the core reports while a run converts its files, for the front end to say in its own
// words: hostdisk's console lines, hostdisk-image put's progress and JSON. The core calls one
// event where it has something to report and prints nothing of its own; every event does
// nothing unless a front end says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"

// What the source text's code was found to be (text files only).
struct source_text_notes {
    bool looks_utf8 = false;  // read as Shift-JIS, a file that seems to be UTF-8
    source_encoding chosen = source_encoding::shift_jis;
    long unconverted = 0;  // characters written as the geta mark
    std::vector<long> unconverted_lines;
};

// Where the conversion of a file was when a stop met it, which decides what the file's line
// gives way to.
enum class stop_stage {
    reading_start,  // the data set named, no record counted yet
    records,        // records counted (their counter on the line)
};

class run_events {
  public:
    virtual ~run_events() = default;
    // A source file's conversion begins: its MS-DOS name (Shift-JIS).
    virtual void file_begun(const std::string& /*file_name*/) {}
    // The file's last-write date could not be read: its data set has today's.
    virtual void file_undated() {}
    // The data set name the file is to get: eight bytes, filled with blanks.
    virtual void data_set_named(const std::string& /*data_set_name*/) {}
    // One more record converted: the count so far (1, 2, ...).
    virtual void record_counted(long /*count*/) {}
    // The data set's label is on the diskette, with this many records: in the label sector at
    // label_sector (CCHSS), its first half (0) or its second (1).
    virtual void file_stored(long /*records*/, std::int32_t /*label_sector*/, int /*label_half*/) {}
    // The data set name is in use on the diskette: the file is refused and the run goes on.
    // full_path: the file's MS-DOS path; data_set_name: eight bytes.
    virtual void file_refused(const std::string& /*full_path*/,
                              const std::string& /*data_set_name*/) {}
    // What was seen of a text file's code, once it is stored (file_name: its MS-DOS name).
    virtual void source_noted(const std::string& /*file_name*/,
                              const source_text_notes& /*notes*/) {}
    // A stop met the conversion of the file at this stage; the stop itself follows (thrown).
    virtual void conversion_stopped(stop_stage /*stage*/) {}
};

// The sink that reports nothing, for a run whose front end gives none.
run_events& silent_run_events();
