// hostdisk-image: create, inspect and extract diskette images.
#pragma once

// Runs the program with the given arguments; returns its exit code (0 done, 1 failed, 2 usage).
int run_image_tool(int argument_count, char** arguments);
