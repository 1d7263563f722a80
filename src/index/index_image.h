// SPDX-License-Identifier: MIT
// The in-memory image of the label sectors (the run's index_image): loaded from the diskette,
// or built by the logical format when /F was given.
#pragma once

#include "disk/run.h"

// Allocates the run's index image and loads it from the run's drive (its settings' extension
// cylinders), or builds it by the logical format when the settings ask for it; every failure
// ends the program.
void prepare_index_image(run& of_run);
