#include "image_tool/image_tool.h"

int main(int argc, char** argv) {
    return run_image_tool(argc, argv);
}
