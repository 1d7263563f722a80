// SPDX-License-Identifier: MIT
#include "driver/help.h"

#include "console/console.h"
#include "console/messages.h"

// Each screen is its lines, one console call per line, nothing computed.

void show_usage() {
    for (const char* line : text::usage_screen) console_text(line);
}

void show_examples() {
    for (const char* line : text::examples_screen) console_text(line);
}

void show_help() {
    for (const char* line : text::usage_screen) console_stdout_text(line);
}

void show_version() {
    console_stdout_text(text::version);
}
