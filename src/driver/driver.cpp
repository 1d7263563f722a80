#include "driver/driver.h"
#include "platform/program_end.h"

int run_hostdisk(int, char**) { return 1; }
std::string directory_prefix_of(const std::string&) { return {}; }
