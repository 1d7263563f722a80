// SPDX-License-Identifier: MIT
// The record reader on any file: text lines (or fixed pieces under BINARY) into the input
// buffer, each converted by convert_record, the unconsumed rest carried into the next record
// unless nothing but blanks (and bytes the conversion drops) follow it in its line. Checked against
// a model written from the file's bytes: each record holds exactly the next characters of its line
// (blanks behind them, zeros behind a last binary piece), and every character of the file reaches a
// record once, none twice, but for a line's last blanks behind a record that is full.
//
// Input: choices, record length (2 bytes), shift mode, then the file's bytes. One choice puts
// a long text in front, so that the file crosses the reader's 64 KB buffer inside the fuzzed
// bytes.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/kanji_code_table.h"
#include "base/program_end.h"
#include "base/settings.h"
#include "convert/conversion_state.h"
#include "convert/convert_record.h"
#include "convert/record_writer.h"
#include "disk/run.h"
#include "dos/dos.h"
#include "support.h"

namespace {

// The run of the latest input: its settings and buffers.
run fuzz_run;
settings_record& settings = fuzz_run.settings;
run_state_record& run_state = fuzz_run.state;

constexpr std::size_t reader_buffer = 64 * 1024;

// What text mode delivers: CR LF as LF, any other CR kept, 1Ah the end.
std::vector<std::uint8_t> text_of(const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> text;
    for (std::size_t i = 0; i < file.size() && file[i] != 0x1A; ++i) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        text.push_back(file[i]);
    }
    return text;
}

// The model of the text reader: where the next record begins in the text.
struct text_model {
    const std::vector<std::uint8_t>& text;
    std::size_t position = 0;

    std::size_t take_record(std::size_t given) {
        auto length = static_cast<std::size_t>(settings.record_length);
        const std::uint8_t* input = run_state.input_record_buffer.data();
        fuzz::check(position < text.size(), "no record after the end of the file");
        for (std::size_t i = given; i <= length; ++i)
            fuzz::check(input[i] == ' ', "blanks behind what the reader says it took");
        std::size_t taken = std::min(length + 1, text.size() - position);
        const std::uint8_t* line_end =
            static_cast<const std::uint8_t*>(std::memchr(&text[position], '\n', taken));
        if (line_end != nullptr) taken = static_cast<std::size_t>(line_end - &text[position]) + 1;
        fuzz::check(std::memcmp(input, &text[position], taken) == 0,
                    "a record holds the next characters of its line");
        for (std::size_t i = taken; i <= length; ++i)
            fuzz::check(input[i] == ' ', "blanks behind the line");
        auto consumed = static_cast<std::size_t>(convert_run_record(run_state, settings));
        std::vector<std::uint8_t> whole = run_state.output_record_buffer;
        fuzz::check(static_cast<std::size_t>(convert_run_record(
                        run_state, settings, static_cast<int>(given))) == consumed &&
                        run_state.output_record_buffer == whole,
                    "the conversion of what the reader took is that of the whole record");
        position += std::min(consumed, taken);
        // What the record left is dropped when the line has nothing but blanks (and bytes that
        // the conversion drops, such as a tab) from there on, up to its line end or the end of
        // the file.
        if (consumed < taken) {
            std::size_t end = position;
            auto fill = [](std::uint8_t c) {
                return c == ' ' || (c != '\n' && !is_single_byte(c) && !is_lead_byte(c));
            };
            while (end < text.size() && fill(text[end])) ++end;
            if (end == text.size() || text[end] == '\n') position = std::min(end + 1, text.size());
        }
        return consumed;
    }
};

struct binary_model {
    const std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;

    std::size_t take_record(std::size_t) {
        auto length = static_cast<std::size_t>(settings.record_length);
        const std::uint8_t* input = run_state.input_record_buffer.data();
        fuzz::check(position < bytes.size(), "no record after the end of the file");
        std::size_t piece = std::min(length, bytes.size() - position);
        fuzz::check(std::memcmp(input, &bytes[position], piece) == 0, "a piece of the file");
        for (std::size_t i = piece; i < length; ++i)
            fuzz::check(input[i] == 0, "zeros behind the last piece");
        position += piece;
        return static_cast<std::size_t>(convert_run_record(run_state, settings));
    }
};

std::vector<std::uint8_t> file_of(std::uint8_t choices, fuzz::input& in) {
    std::vector<std::uint8_t> file;
    if (choices & 0x80) {
        // Long lines (short ones would cost a whole record each) up to a little before the
        // buffer's end.
        std::size_t filler = reader_buffer - (choices & 0x3F);
        static const char piece[] = "0123456789 ABCDEFGHIJ \x82\xa0\x82\xa2\x82\xa4";
        while (file.size() < filler) {
            std::size_t at = file.size() % 1000;
            file.push_back(at >= 998 ? "\r\n"[at - 998] : piece[at % (sizeof piece - 1)]);
        }
    }
    auto rest = in.rest();
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::uint8_t choices = in.take_u8();
    std::uint16_t length_choice = in.take_u16();
    // Short records are the interesting ones; now and then one up to a track.
    int record_length =
        (length_choice & 0x8000) ? length_choice % 8192 + 1 : length_choice % 300 + 1;
    std::uint8_t shift = in.take_u8();
    std::vector<std::uint8_t> file = file_of(choices, in);

    fuzz_run = run{};
    settings.record_length = static_cast<std::int16_t>(record_length);
    settings.kanji_code = static_cast<std::int16_t>(choices % 5);
    settings.shift_mode = static_cast<std::int16_t>(shift % 4);
    // The models are of the Shift-JIS reading; a file taken as UTF-8 is converted first.
    settings.source = source_encoding::shift_jis;
    auto length = static_cast<std::size_t>(record_length);
    run_state.input_record_buffer.assign(length + 10, 0);
    run_state.output_record_buffer.assign(std::max(3 * length, length + 3), 0);

    conversion_state state;
    state.of_run = &fuzz_run;
    state.full_path = fuzz::temp_dir() + "/SOURCE.TXT";
    std::ofstream(state.full_path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    bool binary = settings.kanji_code == kanji_binary;
    state.source = dos_open(state.full_path, binary ? dos_open_mode::binary : dos_open_mode::text);
    fuzz::check(state.source != nullptr, "the source file opens");
    try {
        if (binary) {
            binary_model model{file};
            read_records(state, [&](std::size_t taken) { return model.take_record(taken); });
            fuzz::check(model.position == file.size(), "every byte reaches a record");
        } else {
            std::vector<std::uint8_t> text = text_of(file);
            text_model model{text};
            read_records(state, [&](std::size_t taken) { return model.take_record(taken); });
            fuzz::check(model.position == text.size(), "every character reaches a record");
        }
    } catch (const program_end&) {
        fuzz::check(false, "a readable file is read to its end");
    }
    return 0;
}
