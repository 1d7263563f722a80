// SPDX-License-Identifier: MIT
#include "convert/record_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/program_end.h"
#include "convert/convert_record.h"
#include "convert/source_reading.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/bios.h"

namespace {

constexpr std::size_t cleared_block_bytes = 8192;

// A read error in the middle of the file: the message takes the place of the counter.
[[noreturn]] void reading_failed(const conversion_state& state) {
    events_of(state).conversion_stopped(stop_stage::records);
    report_read_error(state);
}

// Text lines are read at most record_length + 1 characters at a time. What the conversion of a
// record did not consume begins the next record, unless it is only the line end, or only
// blanks up to the line end or the end of the file: trailing blanks are the record's own fill,
// and so are the bytes that the conversion drops (a tab, any other control byte) among them.
// Blanks (and dropped bytes) inside a line that goes on stay, each where it was. When a record
// leaves only such fill and its line goes on past what was read, the reader reads ahead to see
// what follows: until that is known, the fill is owed to the next records, byte for byte in
// front of the characters read ahead.
// A byte that the conversion of a text record drops, leaving nothing (no character of one
// byte and no lead byte).
bool is_dropped_byte(std::uint8_t c) {
    return !is_single_byte(c) && !is_lead_byte(c);
}

// A stretch of one fill byte (a blank, a tab, ...) that the next records are owed.
struct owed_run {
    std::uint8_t byte;
    std::uint64_t count;
};

// Fill owed as stretches of one byte, so that a long line of blanks costs no memory; a line
// whose fill changes byte more often than this is given back as it stands once it has, as if
// a character followed it.
constexpr std::size_t most_owed_runs = 4096;

struct text_reader {
    std::size_t carried = 0;          // unconsumed characters at the start of the input buffer
    std::vector<owed_run> owed;       // fill that comes next, in order
    std::size_t owed_at = 0;          // the next of its stretches
    std::vector<std::uint8_t> ahead;  // then these characters, read ahead from the file
    std::size_t ahead_at = 0;         // the next of them
};

void owe(text_reader& reader, std::uint8_t byte) {
    if (reader.owed.size() > reader.owed_at && reader.owed.back().byte == byte)
        ++reader.owed.back().count;
    else
        reader.owed.push_back({byte, 1});
}

void forget_owed(text_reader& reader) {
    reader.owed.clear();
    reader.owed_at = 0;
}

std::size_t read_limit(const conversion_state& state) {
    return static_cast<std::size_t>(settings_of(state).record_length) + 1;
}

// Fills the input buffer with the carried characters, the owed blanks, the characters read
// ahead and then the rest of the line, up to its line end (which stays in the buffer),
// record_length + 1 characters or the end of the file, and blanks after them through index
// record_length. Returns the characters taken; 0 when the file is finished.
std::size_t read_text_record(const conversion_state& state, text_reader& reader) {
    std::uint8_t* input = buffers_of(state).input_record_buffer.data();
    const std::size_t limit = read_limit(state);
    std::size_t taken = reader.carried;
    reader.carried = 0;
    if (taken > 0 && input[taken - 1] == '\n') {
        std::memset(input + taken, ' ', limit - taken);
        return taken;
    }
    if (!reader.owed.empty()) {
        while (reader.owed_at < reader.owed.size() && taken < limit) {
            owed_run& run = reader.owed[reader.owed_at];
            auto bytes =
                static_cast<std::size_t>(std::min<std::uint64_t>(run.count, limit - taken));
            std::memset(input + taken, run.byte, bytes);
            run.count -= bytes;
            taken += bytes;
            if (run.count == 0) ++reader.owed_at;
        }
        if (reader.owed_at == reader.owed.size()) forget_owed(reader);
    }
    // What was read ahead holds at most one line end, its last character.
    if (reader.ahead_at < reader.ahead.size()) {
        std::size_t from_ahead = std::min(reader.ahead.size() - reader.ahead_at, limit - taken);
        std::memcpy(input + taken, reader.ahead.data() + reader.ahead_at, from_ahead);
        reader.ahead_at += from_ahead;
        taken += from_ahead;
    }
    bool line_ended = taken > 0 && input[taken - 1] == '\n';
    if (!line_ended && taken < limit) {
        taken += dos_read_line(*state.source, input + taken, limit - taken);
        if (state.source->failed) reading_failed(state);
    }
    if (taken < limit) std::memset(input + taken, ' ', limit - taken);
    return taken;
}

// Whether the line goes on with nothing but fill (blanks, dropped bytes) up to its line end
// (which is then read) or the end of the file. The fill met on the way is owed; the first other
// character, and what was read with it, is kept for the next records.
bool only_fill_follows(const conversion_state& state, text_reader& reader) {
    for (;;) {
        for (; reader.ahead_at < reader.ahead.size(); ++reader.ahead_at) {
            std::uint8_t c = reader.ahead[reader.ahead_at];
            if (c == '\n') {
                ++reader.ahead_at;
                return true;
            }
            if ((c != ' ' && !is_dropped_byte(c)) || reader.owed.size() >= most_owed_runs)
                return false;
            owe(reader, c);
        }
        reader.ahead.resize(read_limit(state));
        std::size_t got = dos_read_line(*state.source, reader.ahead.data(), reader.ahead.size());
        if (state.source->failed) reading_failed(state);
        reader.ahead.resize(got);
        reader.ahead_at = 0;
        if (got == 0) return true;  // the end of the file
    }
}

// Keeps what the conversion left of the characters taken for the next record, unless it is
// only the record's own fill: blanks and dropped bytes, or the line end, behind which the line
// has nothing but such fill.
void keep_unconsumed(const conversion_state& state, text_reader& reader, std::size_t taken,
                     std::size_t consumed) {
    if (consumed >= taken) return;
    std::uint8_t* input = buffers_of(state).input_record_buffer.data();
    const std::uint8_t* rest = input + consumed;
    std::size_t length = taken - consumed;
    std::size_t fill = 0;
    bool ends_line = rest[length - 1] == '\n';
    std::size_t body = ends_line ? length - 1 : length;
    while (fill < body && (rest[fill] == ' ' || is_dropped_byte(rest[fill]))) ++fill;
    if (fill == body) {
        // Read to the limit without a line end, the line may go on.
        bool line_goes_on = !ends_line && taken == read_limit(state);
        if (!line_goes_on) return;
        // The rest comes before what is still owed from earlier.
        std::vector<owed_run> front;
        for (std::size_t k = 0; k < fill; ++k) {
            if (!front.empty() && front.back().byte == rest[k])
                ++front.back().count;
            else
                front.push_back({rest[k], 1});
        }
        reader.owed.insert(reader.owed.begin() + static_cast<std::ptrdiff_t>(reader.owed_at),
                           front.begin(), front.end());
        if (only_fill_follows(state, reader)) forget_owed(reader);  // the line's last fill
        return;
    }
    std::memmove(input, rest, length);
    reader.carried = length;
}

// Reads record_length bytes; a last partial piece is padded with zero bytes. False when the
// file is finished.
bool read_binary_record(const conversion_state& state) {
    std::uint8_t* input = buffers_of(state).input_record_buffer.data();
    auto length = static_cast<std::size_t>(settings_of(state).record_length);
    std::size_t got = dos_read_bytes(*state.source, input, length);
    if (state.source->failed) reading_failed(state);
    if (got == 0) return false;
    std::memset(input + got, 0, length - got);
    return true;
}

// Writes count sectors from the block buffer at write_position and steps past them. Every
// position the write will cover is checked first, so nothing of a block that does not fit
// into the data area is written.
void write_block(conversion_state& state, std::int16_t count) {
    disk_address covered = state.write_position;
    for (std::int16_t i = 0; i < count; ++i) {
        if (i > 0) disk_address_next(disk_geometry_of(state), covered);
        check_disk_full(disk_geometry_of(state), covered);
    }
    write_sectors(state.of_run->drives, disk_geometry_of(state), state.drive, state.write_position,
                  state.block_buffer.get(), count);
    for (std::int16_t i = 0; i < count; ++i)
        disk_address_next(disk_geometry_of(state), state.write_position);
}

// Where the next record can be converted in the block itself: not the last one of a blocked
// or packed block, whose bytes behind it stay zero, so that what a conversion writes behind
// its record lies in the next record's room, which that record's conversion writes over.
// nullptr when the record goes through the output record buffer.
std::uint8_t* room_in_block(const conversion_state& state, blocking_scheme scheme) {
    if (scheme == blocking_scheme::spanned) return nullptr;
    std::size_t length = static_cast<std::size_t>(settings_of(state).record_length);
    std::size_t at = state.records_in_block * length;
    std::size_t records_end =
        static_cast<std::size_t>(settings_of(state).records_per_block) * length;
    return at + length + 3 <= records_end ? state.block_buffer.get() + at : nullptr;
}

// The record into the block: converted there already, or copied from the output buffer.
void gather_record(conversion_state& state, bool in_block) {
    if (!in_block) {
        std::size_t length = static_cast<std::size_t>(settings_of(state).record_length);
        std::memcpy(state.block_buffer.get() + state.records_in_block * length,
                    buffers_of(state).output_record_buffer.data(), length);
    }
    ++state.records_in_block;
}

void place_record(conversion_state& state, blocking_scheme scheme, bool in_block) {
    switch (scheme) {
        case blocking_scheme::blocked:
            gather_record(state, in_block);
            if (state.records_in_block == settings_of(state).records_per_block) {
                state.records_in_block = 0;
                write_block(state, settings_of(state).sectors_per_block);
            }
            break;
        case blocking_scheme::spanned:
            // Every record has the same length, so the bytes behind it stay zero.
            std::memcpy(state.block_buffer.get(), buffers_of(state).output_record_buffer.data(),
                        static_cast<std::size_t>(settings_of(state).record_length));
            write_block(state, settings_of(state).sectors_per_block);
            break;
        case blocking_scheme::packed:
            // The bytes behind the records of a sector stay zero: no record reaches them.
            gather_record(state, in_block);
            if (state.records_in_block == settings_of(state).records_per_block) {
                state.records_in_block = 0;
                write_block(state, 1);
            }
            break;
    }
}

// Counts, converts and places the record in the input buffer, of which only the first taken
// bytes can be other than blanks; returns the input bytes that the conversion consumed.
std::size_t process_record(conversion_state& state, blocking_scheme scheme,
                           const record_converter& converter, std::size_t taken) {
    ++state.record_count;
    events_of(state).record_counted(state.record_count);
    std::uint8_t* in_block = room_in_block(state, scheme);
    auto consumed = static_cast<std::size_t>(
        in_block != nullptr
            ? convert_run_record(buffers_of(state), converter, static_cast<int>(taken), in_block)
            : convert_run_record(buffers_of(state), converter, static_cast<int>(taken)));
    place_record(state, scheme, in_block != nullptr);
    return consumed;
}

// The last partial block, its bytes behind the last record zero.
void write_last_block(conversion_state& state, blocking_scheme scheme) {
    if (state.records_in_block == 0 || scheme == blocking_scheme::spanned) return;
    std::size_t length = static_cast<std::size_t>(settings_of(state).record_length);
    std::memset(state.block_buffer.get() + state.records_in_block * length, 0,
                (settings_of(state).records_per_block - state.records_in_block) * length);
    write_block(state,
                scheme == blocking_scheme::blocked ? settings_of(state).sectors_per_block : 1);
}

// The bytes of a block that no record covers go to the diskette as zeros. Every record is
// written whole into the buffer before its block is written (the last partial block is cleared
// behind its last record), and no record reaches these bytes: they are cleared once a file.
void clear_behind_records(conversion_state& state, blocking_scheme scheme) {
    auto length = static_cast<std::size_t>(settings_of(state).record_length);
    std::size_t records_end =
        scheme == blocking_scheme::spanned
            ? length
            : static_cast<std::size_t>(settings_of(state).records_per_block) * length;
    std::size_t block_end = cleared_block_bytes;
    if (disk_geometry_of(state).sector_size > 0) {
        std::size_t sectors = scheme == blocking_scheme::packed
                                  ? 1
                                  : static_cast<std::size_t>(settings_of(state).sectors_per_block);
        block_end = std::min(
            block_end, sectors * static_cast<std::size_t>(disk_geometry_of(state).sector_size));
    }
    if (records_end < block_end)
        std::memset(state.block_buffer.get() + records_end, 0, block_end - records_end);
}

}  // namespace

void report_read_error(const conversion_state& state) {
    console_call(0);
    end_program({1, end_reason::source_unreadable, 0, -1, state.shown_path});
}

void read_records(conversion_state& state,
                  const std::function<std::size_t(std::size_t)>& take_record) {
    if (!kanji_code_info_of(settings_of(state).kanji_code).has_kanji) {
        while (read_binary_record(state)) take_record(static_cast<std::size_t>(whole_record));
    } else {
        prepare_source_text(state);
        text_reader reader;
        for (std::size_t taken; (taken = read_text_record(state, reader)) > 0;) {
            keep_unconsumed(state, reader, taken, take_record(taken));
        }
    }
    // A file that grew or was cut while it was read is not stored as if it were whole.
    if (source_changed_size(state)) {
        events_of(state).conversion_stopped(stop_stage::records);
        console_call(0);
        end_program({1, end_reason::source_changed, 0, -1, state.shown_path});
    }
}

void write_records(conversion_state& state) {
    state.write_position = address_at(disk_geometry_of(state), state.data_set_start.cchss);
    state.records_in_block = 0;
    state.record_count = 0;

    blocking_scheme scheme = blocking_scheme_of(settings_of(state));
    clear_behind_records(state, scheme);
    record_converter converter = record_converter_for(run_conversion_options(settings_of(state)));
    read_records(
        state, [&](std::size_t taken) { return process_record(state, scheme, converter, taken); });
    write_last_block(state, scheme);
    state.source.reset();
    state.converted_from.reset();
}
