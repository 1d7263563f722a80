// The commands of hostdisk-image. Each gets its own arguments, argument 0 being the command's
// name, and returns the exit code: 0 done, 1 failed, 2 usage error.
#pragma once

int run_create(int argument_count, char** arguments);
