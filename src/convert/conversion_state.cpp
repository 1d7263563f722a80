// SPDX-License-Identifier: MIT
#include "convert/conversion_state.h"

// Chooses how records are blocked: a nonzero blocking_factor decides first, whatever
// sectors_per_block holds; without one, zero sectors means packed.
blocking_scheme blocking_scheme_of(const settings_record& settings) {
    if (settings.blocking_factor != 0) return blocking_scheme::blocked;
    return settings.sectors_per_block > 0 ? blocking_scheme::spanned : blocking_scheme::packed;
}
