// SPDX-License-Identifier: MIT
#include "host/host_process.h"
#include "image_tool/image_tool.h"

// Exits with 1 when the host start fails, before any argument is looked at.
int main(int argc, char** argv) {
    if (!host_process_start()) return 1;
    if (!host_memory_available()) return image_tool_without_memory(argc, argv);
    return run_image_tool(argc, argv);
}
