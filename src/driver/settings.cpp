/*
 * Holds the run's shared record; a reset also empties its buffers.
 */
#include "driver/settings.h"

settings_record settings;

const char* const kanji_code_names[5] = {"BINARY", "JEF", "KEIS", "EJSE", "INTERNAL"};

void reset_settings() { settings = settings_record{}; }
