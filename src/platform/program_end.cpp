/*
 * Turns an exit code into a thrown program_end with no specific reason.
 */
#include "platform/program_end.h"

void end_program(int code) { throw program_end{code}; }
