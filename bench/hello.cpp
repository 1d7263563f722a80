// The start-up yardstick: a C++ hello world, built like hostdisk (same compiler, flags and
// shared C++ runtime). A one-line run of hostdisk is measured against its CPU time.
#include <iostream>

int main() {
    std::cout << "hello, world\n";
    return 0;
}
