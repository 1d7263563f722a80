#include "platform/drives.h"
#include "platform/program_end.h"

drive_binding drive_binding_for(int) { return {}; }
