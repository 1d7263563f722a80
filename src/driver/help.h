// SPDX-License-Identifier: MIT
// The two help screens.
#pragma once

void show_usage();
void show_examples();

// --help and --version: the usage screen and the version, on standard output.
void show_help();
void show_version();
