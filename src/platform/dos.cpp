#include "platform/dos.h"
#include "platform/program_end.h"

dos_file::~dos_file() {}
