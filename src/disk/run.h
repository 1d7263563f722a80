// SPDX-License-Identifier: MIT
// One run onto one diskette, as a value: what the command line and the volume label say
// (settings), what the run holds while it works (its buffers and index image), and the sink
// of what it reports. The front end makes it and passes it down; no layer keeps a run of its
// own, so that one process can hold two runs on two diskettes.
#pragma once

#include <cstdint>

#include "base/run_events.h"
#include "base/settings.h"

struct run {
    settings_record settings;
    run_state_record state;
    run_events* events = &silent_run_events();  // never null
};
