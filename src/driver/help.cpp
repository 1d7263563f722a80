#include "driver/help.h"
#include "platform/program_end.h"

void show_usage() {}
void show_examples() {}
