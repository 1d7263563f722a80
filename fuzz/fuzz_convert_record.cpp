// SPDX-License-Identifier: MIT
// convert_record under any settings: record length 1 to 8192, every kanji code, any shift
// mode, any input bytes. The buffers are exactly as large as the run's own (AddressSanitizer
// watches their ends): the input holds what the record reader gives (record_length + 1 bytes,
// blanks behind the line) in a block of the size the command line allocates, the output the
// smallest size the command line allocates.
//
// Input: record length (2 bytes), kanji code, shift mode (2 bytes), then the record's bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/settings.h"
#include "convert/convert_record.h"
#include "disk/run.h"
#include "support.h"

namespace {

// The run of the latest input: its settings and buffers.
run fuzz_run;
settings_record& settings = fuzz_run.settings;
run_state_record& run_state = fuzz_run.state;

// The conversion with the output buffer filled with fill before; the record it made.
std::vector<std::uint8_t> converted(std::uint8_t fill, int& consumed) {
    std::fill(run_state.output_record_buffer.begin(), run_state.output_record_buffer.end(), fill);
    consumed = convert_run_record(run_state, settings);
    auto length = static_cast<std::size_t>(settings.record_length);
    const std::vector<std::uint8_t>& out = run_state.output_record_buffer;
    return {out.begin(), out.begin() + length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in{data, size};
    int record_length = in.take_u16() % 8192 + 1;
    fuzz_run = run{};
    settings.record_length = static_cast<std::int16_t>(record_length);
    settings.kanji_code = static_cast<std::int16_t>(in.take_u8() % 5);
    settings.shift_mode = static_cast<std::int16_t>(in.take_u16());
    auto length = static_cast<std::size_t>(record_length);
    // A heap block of exactly the size the command line allocates (record_length + 10: the
    // conversion's loops may look up to three bytes ahead of the reader's record_length + 1
    // defined bytes), so that a read past it is seen.
    // Behind the defined bytes a lead byte everywhere: what lies there must not change the record.
    run_state.input_record_buffer.assign(length + 10, 0x81);
    run_state.input_record_buffer.shrink_to_fit();
    std::memset(run_state.input_record_buffer.data(), ' ', length + 1);
    auto text = in.take(length + 1);
    std::memcpy(run_state.input_record_buffer.data(), text.data(), text.size());
    run_state.output_record_buffer.assign(length + 3, 0);
    run_state.output_record_buffer.shrink_to_fit();
    std::vector<std::uint8_t> before = run_state.input_record_buffer;

    int consumed = 0, consumed_again = 0;
    std::vector<std::uint8_t> record = converted(0x00, consumed);
    std::vector<std::uint8_t> again = converted(0xFF, consumed_again);
    fuzz::check(consumed >= 1 && consumed <= record_length + 1, "consumed 1 to record_length + 1");
    fuzz::check(consumed == consumed_again, "the same record consumes the same bytes");
    // Whatever the buffer held before, the record is the same: every byte of it is written.
    fuzz::check(record == again, "the conversion writes the whole record");
    fuzz::check(run_state.input_record_buffer == before, "the input is left as it was");
    std::fill(run_state.input_record_buffer.begin() + static_cast<std::ptrdiff_t>(length + 1),
              run_state.input_record_buffer.end(), std::uint8_t{0x00});
    int consumed_other_tail = 0;
    fuzz::check(converted(0x00, consumed_other_tail) == record && consumed_other_tail == consumed,
                "the bytes behind the record's input play no part");
    if (settings.kanji_code == kanji_binary) {
        fuzz::check(consumed == record_length, "BINARY takes the record length");
        fuzz::check(std::equal(record.begin(), record.end(), before.begin()),
                    "BINARY copies the bytes");
    }
    return 0;
}
