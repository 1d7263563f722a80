// SPDX-License-Identifier: MIT
#include "convert/source_reading.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "convert/record_writer.h"
#include "convert/source_text.h"
#include "disk/disk_address.h"
#include "drive/bios.h"
#include "text/sjis.h"

namespace {

constexpr std::size_t listed_lines = 10;       // line numbers named in the warning, at most
constexpr std::size_t piece_size = 64 * 1024;  // text read from the file at a time
// Blanks of a run kept as they are in the text gathered for the choice of its code; a longer
// run is kept as its first blank and a count.
constexpr std::uint64_t blanks_kept_as_they_are = 16;

// The further blanks of a run in the gathered text: they come before its byte at.
struct blank_run {
    std::size_t at = 0;
    std::uint64_t more = 0;
};

// A text file on its way into records as Shift-JIS: what text mode reads of the file, given
// out as it is or converted from UTF-8. With the automatic choice, the start of the text was
// read first to choose (gathered) and is given out before the rest.
struct text_stream {
    dos_file* file = nullptr;  // the source file (conversion_state::converted_from)
    source_text_notes* notes = nullptr;
    bool from_utf8 = false;
    utf8_to_sjis_stream utf8;
    std::string gathered;
    std::vector<blank_run> runs;
    std::size_t gathered_at = 0;   // the next byte of gathered to give out
    std::size_t run_at = 0;        // the next run
    std::uint64_t blanks_due = 0;  // blanks of a run to give out before gathered_at
    bool file_ended = false;       // the file gave its end
    std::string ready;             // Shift-JIS not given out yet, from ready_at
    std::size_t ready_at = 0;
    // Where the file is read into, left unfilled: a string of piece_size would be cleared
    // first, which costs a short file more than all of its reading.
    std::unique_ptr<std::uint8_t[]> read_buffer{new std::uint8_t[piece_size]};
};

// Up to piece_size bytes of the text as text mode reads it (CR LF as LF, nothing from 0x1A
// on); empty at its end. False on a read error.
bool read_text_piece(text_stream& s, std::string& piece) {
    std::uint8_t* buffer = s.read_buffer.get();
    std::size_t filled = 0;
    while (filled < piece_size) {
        std::size_t got = dos_read_line(*s.file, buffer + filled, piece_size - filled);
        if (s.file->failed) return false;
        if (got == 0) break;
        filled += got;
    }
    piece.assign(reinterpret_cast<const char*>(buffer), filled);
    return true;
}

// Up to piece_size bytes of the gathered text with its runs of blanks whole again; empty when
// all of it was given out.
void replay_gathered(text_stream& s, std::string& piece) {
    piece.clear();
    while (piece.size() < piece_size) {
        std::size_t room = piece_size - piece.size();
        if (s.blanks_due > 0) {
            auto blanks = static_cast<std::size_t>(std::min<std::uint64_t>(s.blanks_due, room));
            piece.append(blanks, ' ');
            s.blanks_due -= blanks;
        } else if (s.run_at < s.runs.size() && s.runs[s.run_at].at == s.gathered_at) {
            s.blanks_due = s.runs[s.run_at++].more;
        } else if (s.gathered_at < s.gathered.size()) {
            std::size_t until = s.run_at < s.runs.size() ? s.runs[s.run_at].at : s.gathered.size();
            std::size_t length = std::min(until - s.gathered_at, room);
            piece.append(s.gathered, s.gathered_at, length);
            s.gathered_at += length;
        } else {
            s.gathered = {};
            s.runs = {};
            return;
        }
    }
}

// The next piece of the text: the gathered start first, then the file. False on a read error.
bool next_piece(text_stream& s, std::string& piece) {
    if (!s.gathered.empty() || !s.runs.empty()) {
        replay_gathered(s, piece);
        if (!piece.empty()) return true;
    }
    return read_text_piece(s, piece);
}

// The producer of the file that the record reader reads (dos_open_producer).
long produce(text_stream& s, std::uint8_t* buffer, std::size_t count) {
    while (s.ready_at == s.ready.size()) {
        s.ready.clear();
        s.ready_at = 0;
        if (s.file_ended) return 0;
        std::string piece;
        if (!next_piece(s, piece)) return -1;
        s.file_ended = piece.empty();
        if (!s.from_utf8) {
            s.ready = std::move(piece);
            continue;
        }
        utf8_to_sjis_piece(s.utf8, piece, s.file_ended, s.ready);
        s.notes->unconverted = s.utf8.unconverted;
        s.notes->unconverted_lines = s.utf8.lines;
    }
    std::size_t length = std::min(count, s.ready.size() - s.ready_at);
    std::copy_n(s.ready.data() + s.ready_at, length, buffer);
    s.ready_at += length;
    return static_cast<long>(length);
}

// How much text can at most become records that fit on the diskette from the data set's start
// on, in either code. A record takes at least record_length bytes of the data area, and its
// reads take at most record_length + 1 characters of the text, with at most one line end;
// the line ends of the text are at most its records. Blanks that only fill the end of a line
// make no record. A character of Shift-JIS comes from at most three bytes of UTF-8 (a
// half-width katakana), and a byte order mark is dropped.
struct text_bounds {
    std::uint64_t line_ends = 0;
    std::uint64_t bytes = 0;  // other than fill
};
text_bounds text_that_can_fit(const conversion_state& state) {
    const disk_address& start = state.data_set_start;
    const std::int64_t per_track = sectors_per_data_track(disk_geometry_of(state));
    const std::int64_t heads = disk_geometry_of(state).type->heads;
    std::int64_t first = (start.cylinder * heads + start.head) * per_track + start.sector - 1;
    std::int64_t end = (disk_geometry_of(state).type->last_data_cylinder + 1) * heads * per_track;
    std::int64_t free_sectors = std::clamp<std::int64_t>(end - first, 0, end);
    auto record_length =
        static_cast<std::uint64_t>(std::max<std::int16_t>(settings_of(state).record_length, 1));
    std::uint64_t records = static_cast<std::uint64_t>(free_sectors) *
                                static_cast<std::uint64_t>(disk_geometry_of(state).sector_size) /
                                record_length +
                            1;
    return {records, 3 * (record_length + 2) * records + 3};
}

// Reads the start of the text into s.gathered to choose its code: up to its end, until it
// holds more than can fit (text_that_can_fit), or until what it holds decides the code (a
// Shift-JIS text mostly does in its first piece: bytes that are no UTF-8). True when it reached
// the end of the text. Runs of blanks are kept as their first blank and a count, which tells
// the code as well as the whole run (a blank is one byte in both).
bool gather_text_start(conversion_state& state, text_stream& s) {
    const text_bounds most = text_that_can_fit(state);
    std::size_t checked = 0;  // of s.gathered, found to be well-formed UTF-8
    std::uint64_t line_ends = 0, bytes = 0;
    std::uint64_t blanks = 0;  // of the run being read
    auto end_run = [&](bool fills_line) {
        if (blanks > 1) {
            if (blanks - 1 <= blanks_kept_as_they_are)
                s.gathered.append(static_cast<std::size_t>(blanks - 1), ' ');
            else
                s.runs.push_back({s.gathered.size(), blanks - 1});
        }
        if (!fills_line) bytes += blanks;
        blanks = 0;
    };
    std::string piece;
    try {
        while (line_ends <= most.line_ends && bytes <= most.bytes) {
            if (!read_text_piece(s, piece)) {
                events_of(state).conversion_stopped(stop_stage::reading_start);
                report_read_error(state);
            }
            if (piece.empty()) {
                end_run(true);
                return true;
            }
            for (char c : piece) {
                if (c == ' ') {
                    if (blanks++ == 0) s.gathered.push_back(' ');
                    continue;
                }
                if (blanks > 0) end_run(c == '\n');
                s.gathered.push_back(c);
                ++bytes;
                if (c == '\n') ++line_ends;
            }
            if (look_is_decided(s.gathered, checked)) break;
        }
        end_run(false);
    } catch (const std::bad_alloc&) {
        events_of(state).conversion_stopped(stop_stage::reading_start);
        console_call(0);
        end_program({1, end_reason::not_enough_memory});
    }
    return false;
}

// The bytes at the start of the file, as they are, without reading them.
std::string_view peek_at_start(conversion_state& state) {
    std::string_view start = dos_peek(*state.source);
    if (state.source->failed) {
        events_of(state).conversion_stopped(stop_stage::reading_start);
        report_read_error(state);
    }
    return start;
}

// Whether the file's first bytes, as far as its text goes (0x1A ends it), decide that it is
// Shift-JIS: they hold bytes that are no UTF-8 (text mode takes away only carriage returns,
// which no UTF-8 character holds). Then it is read as it is, as a Shift-JIS run reads it.
bool starts_as_shift_jis(conversion_state& state) {
    std::string_view start = peek_at_start(state);
    start = start.substr(0, start.find('\x1A'));
    std::size_t checked = 0;
    return look_is_decided(start, checked) && look_of_text(start, false) == text_look::shift_jis;
}

}  // namespace

void prepare_source_text(conversion_state& state) {
    if (settings_of(state).source == source_encoding::shift_jis) {
        state.text_notes.looks_utf8 =
            look_of_text(peek_at_start(state), false) != text_look::shift_jis;
        return;
    }
    if (settings_of(state).source == source_encoding::automatic && starts_as_shift_jis(state)) {
        state.text_notes.chosen = source_encoding::shift_jis;
        return;
    }
    auto stream = std::make_shared<text_stream>();
    state.converted_from = std::move(state.source);
    stream->file = state.converted_from.get();
    stream->notes = &state.text_notes;
    stream->utf8.kept_lines = listed_lines + 1;  // enough to say that more follow
    if (settings_of(state).source == source_encoding::utf8) {
        stream->from_utf8 = true;
    } else {
        bool whole = gather_text_start(state, *stream);
        text_look look = look_of_text(stream->gathered, whole);
        stream->from_utf8 = look == text_look::utf8;
        // Read as Shift-JIS, it is still said to look like UTF-8.
        state.text_notes.looks_utf8 = look == text_look::utf8_or_katakana;
    }
    state.text_notes.chosen =
        stream->from_utf8 ? source_encoding::utf8 : source_encoding::shift_jis;
    state.source = dos_open_producer([stream](std::uint8_t* buffer, std::size_t count) {
        return produce(*stream, buffer, count);
    });
}

bool source_changed_size(const conversion_state& state) {
    const dos_file* file = state.converted_from ? state.converted_from.get() : state.source.get();
    return file != nullptr && dos_file_changed_size(*file);
}
