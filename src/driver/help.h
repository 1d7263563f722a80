// The two help screens.
#pragma once

void show_usage();
void show_examples();
