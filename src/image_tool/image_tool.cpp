#include "image_tool/image_tool.h"

#include <cstdio>

int run_image_tool(int, char**) {
    std::fputs("hostdisk-image: not built yet\n", stderr);
    return 1;
}
