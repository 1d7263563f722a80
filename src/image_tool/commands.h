// SPDX-License-Identifier: MIT
// The commands of hostdisk-image. Each gets its own arguments, argument 0 being the command's
// name, and returns the exit code: 0 done, 1 failed, 2 usage error.
#pragma once

int run_create(int argument_count, char** arguments);
int run_list(int argument_count, char** arguments);
int run_extract(int argument_count, char** arguments);
int run_check(int argument_count, char** arguments);
int run_map(int argument_count, char** arguments);
int run_put(int argument_count, char** arguments);
int run_delete(int argument_count, char** arguments);
int run_undelete(int argument_count, char** arguments);
int run_rename(int argument_count, char** arguments);
