/*
 * Settles which encoding a text source is in before its records are read, so that the conversion
 * gets Shift-JIS bytes. Under the Shift-JIS setting the stream is peeked at and kept; otherwise it
 * is read to its end, converted, and state.source is replaced by a memory stream. The findings
 * wait in state.text_notes, so report_source_text has to come after prepare_source_text.
 */
#include "convert/source_reading.h"

#include <new>
#include <string>

#include "base/settings.h"
#include "convert/record_writer.h"
#include "convert/source_text.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/messages.h"
#include "platform/program_end.h"

namespace {

constexpr std::size_t listed_lines = 10;  // line numbers named in the warning, at most

// The whole file as text mode reads it (CR LF as LF, nothing from 0x1A on).
std::string read_whole(conversion_state& state) {
    std::string text;
    std::string piece(64 * 1024, '\0');
    for (;;) {
        std::size_t got = dos_read_line(
            *state.source, reinterpret_cast<std::uint8_t*>(piece.data()), piece.size());
        // Tested before the count, so that a failed read is not taken for the end of the file.
        if (state.source->failed) {
            console_text(text::cursor_back_13);
            report_read_error(state);
        }
        if (got == 0) return text;
        text.append(piece, 0, got);
    }
}

[[noreturn]] void out_of_memory() {
    console_text(text::cursor_back_13);  // the message takes the place of 変換中
    console_call(0);
    end_program({1, end_reason::not_enough_memory});
}

// Twelve lines give the first ten and then ", ..."; exactly ten give no dots.
std::string line_list(const std::vector<long>& lines) {
    std::string list;
    for (std::size_t k = 0; k < lines.size() && k < listed_lines; ++k)
        list += (k > 0 ? ", " : "") + std::to_string(lines[k]);
    if (lines.size() > listed_lines) list += ", ...";
    return list;
}

}  // namespace

void prepare_source_text(conversion_state& state) {
    if (settings.source == source_encoding::shift_jis) {
        std::string_view start = dos_peek(*state.source);
        if (state.source->failed) {
            console_text(text::cursor_back_13);
            report_read_error(state);
        }
        state.text_notes.looks_utf8 = looks_like_utf8(start, false);
        return;
    }
    // Reading, converting and opening the memory stream may each run out of memory. The text read
    // lives until the conversion statement ends, so both forms are held at once.
    try {
        sjis_text converted = source_to_sjis(read_whole(state), settings.source);
        state.text_notes.chosen = converted.chosen;
        state.text_notes.unconverted = converted.unconverted;
        state.text_notes.unconverted_lines = std::move(converted.lines);
        // The old stream can be replaced here because read_whole has already taken everything from
        // it.
        state.source = dos_open_memory(std::move(converted.bytes));
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

void report_source_text(const conversion_state& state, const std::string& file_name) {
    const source_text_notes& notes = state.text_notes;
    const char* name = file_name.c_str();
    if (notes.looks_utf8) console_format(text::source_looks_utf8, name);
    if (settings.source == source_encoding::automatic)
        console_format(notes.chosen == source_encoding::utf8 ? text::source_chosen_utf8
                                                             : text::source_chosen_sjis,
                       name);
    if (notes.unconverted > 0)
        console_format(text::source_unconverted, name, static_cast<int>(notes.unconverted),
                       line_list(notes.unconverted_lines).c_str());
}
