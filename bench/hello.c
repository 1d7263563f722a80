// SPDX-License-Identifier: MIT
/* The start-up yardstick: a C hello world (cc -O2, the shared C library only). */
#include <stdio.h>

int main(void) {
    puts("hello, world");
    return 0;
}
