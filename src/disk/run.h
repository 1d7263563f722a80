// SPDX-License-Identifier: MIT
// One run onto one diskette, as a value: what the command line and the volume label say
// (settings), what the run holds while it works (its buffers, index image and drives), and the
// sink of what it reports. The front end makes it and passes it down; no layer keeps a run of its
// own, so that one process can hold two runs on two diskettes.
#pragma once

#include <any>
#include <cstdint>

#include "base/run_events.h"
#include "base/settings.h"
#include "disk/disk_address.h"
#include "drive/floppy.h"

struct run {
    settings_record settings;
    run_state_record state;
    // The geometry of its diskette, from the volume label (2D without a sector size until then).
    disk_geometry geometry;
    // The run's own drives: the diskette it opened and locked, the writes it gathered.
    floppy_drives drives;
    run_events* events = &silent_run_events();  // never null
    // What the conversion keeps from one file of the run to the next (its list of the labels).
    std::any conversion_cache;
};
