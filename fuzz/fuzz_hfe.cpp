// SPDX-License-Identifier: MIT
// The HFE reader on any bytes: read, write back, read again, and sectors written in place.
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_image_format(*image_format_named("hfe"), {data, size});
    return 0;
}
