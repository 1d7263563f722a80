// SPDX-License-Identifier: MIT
// The commands of hostdisk-image. Each command's start is the same and is made once, from the
// table of commands (image_tool.cpp): its arguments are read by its options (argument 0 being
// the command's name), a usage error refused, --help answered with its usage text; then the
// command runs with what was read and returns the exit code: 0 done, 1 failed, 2 usage error.
#pragma once

#include <span>

#include "image_tool/options.h"

int run_create(const command_arguments& args);
int run_list(const command_arguments& args);
int run_extract(const command_arguments& args);
int run_check(const command_arguments& args);
int run_map(const command_arguments& args);
int run_put(const command_arguments& args);
int run_delete(const command_arguments& args);
int run_undelete(const command_arguments& args);
int run_rename(const command_arguments& args);
int run_convert(const command_arguments& args);

// The options of each command, defined beside what reads them (constinit, so that the table
// of commands may copy them whenever it is made).
extern const std::span<const option_definition> create_command_options;
extern const std::span<const option_definition> list_command_options;
extern const std::span<const option_definition> extract_command_options;
extern const std::span<const option_definition> check_command_options;
extern const std::span<const option_definition> map_command_options;
extern const std::span<const option_definition> put_command_options;
extern const std::span<const option_definition> delete_command_options;
extern const std::span<const option_definition> undelete_command_options;
extern const std::span<const option_definition> rename_command_options;
extern const std::span<const option_definition> convert_command_options;
