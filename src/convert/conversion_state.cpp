// SPDX-License-Identifier: MIT
#include "convert/conversion_state.h"

#include "base/settings.h"

blocking_scheme current_blocking_scheme() {
    if (settings.blocking_factor != 0) return blocking_scheme::blocked;
    return settings.sectors_per_block > 0 ? blocking_scheme::spanned : blocking_scheme::packed;
}
