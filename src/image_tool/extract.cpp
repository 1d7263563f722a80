// hostdisk-image extract: the records of a data set, back as text lines or as they are.
//
// The whole output is made in memory (a diskette holds at most about a megabyte) and written
// only when every sector could be read, so a failed extraction leaves no half file behind.
#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/settings.h"
#include "image_tool/commands.h"
#include "image_tool/decode.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "platform/program_end.h"

namespace {

constexpr const char* command_name = "extract";
constexpr option_definition extract_options[] = {
    {"--kanji-code", true}, {"--shift-mode", true}, {"--encoding", true},
    {"--output", true},     {"--raw", false},
};

struct extract_request {
    std::string image, name, output;  // output "" is standard output
    decode_options decoding;
    bool raw = false;
    bool utf8 = false;
};

bool same_letters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        char c = a[k] >= 'a' && a[k] <= 'z' ? static_cast<char>(a[k] - 'a' + 'A') : a[k];
        if (c != b[k]) return false;
    }
    return true;
}

bool read_request(const command_arguments& args, extract_request& r) {
    if (!expect_positional(command_name, args,
                           {image_text::missing_image, image_text::missing_name}))
        return false;
    r.image = args.positional[0];
    r.name = args.positional[1];
    r.raw = args.options.contains("--raw");
    r.decoding.kanji_code = kanji_code_from_environment();
    if (auto it = args.options.find("--kanji-code"); it != args.options.end()) {
        int code = -1;
        for (int k = 0; k < 5; ++k)
            if (same_letters(it->second, kanji_code_names[k])) code = k;
        if (code < 0) {
            report_bad_value(command_name, it->first, it->second, image_text::kanji_code_values);
            return false;
        }
        r.decoding.kanji_code = static_cast<std::int16_t>(code);
    }
    if (auto it = args.options.find("--shift-mode"); it != args.options.end()) {
        const std::string& v = it->second;
        if (v != "0" && v != "1" && v != "2") {
            report_bad_value(command_name, it->first, v, image_text::shift_mode_values);
            return false;
        }
        r.decoding.shift = v == "0"   ? kanji_shift::with_codes
                           : v == "1" ? kanji_shift::without_codes
                                      : kanji_shift::not_converted;
    }
    if (auto it = args.options.find("--output"); it != args.options.end()) r.output = it->second;
    r.utf8 = r.output.empty() && output_is_utf8_terminal();
    if (auto it = args.options.find("--encoding"); it != args.options.end()) {
        std::string v = it->second;
        if (!same_letters(v, "SJIS") && !same_letters(v, "UTF-8")) {
            report_bad_value(command_name, it->first, v, image_text::encoding_values);
            return false;
        }
        r.utf8 = same_letters(v, "UTF-8");
    }
    return true;
}

// The active data set of that name: exactly as the label has it, else with the letters a-z
// taken as A-Z. More than one: the first in label order, with a warning.
const data_set_entry* find_data_set(const std::vector<data_set_entry>& entries,
                                    const std::string& name) {
    for (bool exact : {true, false}) {
        const data_set_entry* found = nullptr;
        for (const data_set_entry& e : entries) {
            std::string short_name = e.label.identifier.substr(0, 8);
            short_name.erase(short_name.find_last_not_of(' ') + 1);
            bool match = exact ? (e.label.name == name || short_name == name)
                               : (same_letters(name, e.label.name.c_str()) ||
                                  same_letters(name, short_name.c_str()));
            if (!match) continue;
            if (found != nullptr) {
                std::fprintf(stderr, image_text::warn_duplicate, name.c_str(),
                             label_place_text(found->place).c_str());
                return found;
            }
            found = &e;
        }
        if (found != nullptr) return found;
    }
    return nullptr;
}

// The records of the data set, each record_length bytes, in order.
std::vector<std::string> records_of(const std::vector<std::uint8_t>& sectors,
                                    const data_set_layout& layout, int sector_size) {
    std::vector<std::string> records;
    const auto block_bytes = static_cast<std::size_t>(layout.sectors_per_block * sector_size);
    for (std::int32_t b = 0; b < layout.blocks; ++b) {
        std::int32_t left = layout.records - b * layout.records_per_block;
        std::int32_t in_block = std::min(left, static_cast<std::int32_t>(layout.records_per_block));
        for (std::int32_t k = 0; k < in_block; ++k) {
            std::size_t at = static_cast<std::size_t>(b) * block_bytes +
                             static_cast<std::size_t>(k * layout.record_length);
            records.emplace_back(reinterpret_cast<const char*>(sectors.data()) + at,
                                 static_cast<std::size_t>(layout.record_length));
        }
    }
    return records;
}

// Shift-JIS to UTF-8 through the C library (CP932, so that 0x5C stays a backslash and 0x7E a
// tilde). A byte that does not convert becomes U+FFFD and is counted.
bool to_utf8(const std::string& sjis, std::string& utf8, long& unconverted) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = sjis;
    char* in_p = in.data();
    std::size_t in_left = in.size();
    std::vector<char> buffer(4096);
    while (in_left > 0) {
        char* out_p = buffer.data();
        std::size_t out_left = buffer.size();
        std::size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
        utf8.append(buffer.data(), buffer.size() - out_left);
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            utf8 += "\xEF\xBF\xBD";
            ++unconverted;
            ++in_p;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return true;
}

void warn_about(const decode_notes& notes, const extract_request& r) {
    const char* name = r.name.c_str();
    const bool internal = r.decoding.kanji_code == kanji_internal;
    if (notes.unknown_bytes > 0) {
        std::fprintf(stderr, image_text::warn_unknown_bytes, name, notes.unknown_bytes,
                     kanji_code_names[r.decoding.kanji_code]);
        if (r.decoding.shift == kanji_shift::with_codes && !internal)
            std::fputs(image_text::hint_shift_mode, stderr);
    }
    if (r.decoding.shift == kanji_shift::without_codes && !internal)
        std::fprintf(stderr, image_text::warn_without_codes, name, notes.guessed_kanji);
    if (notes.folded_letters > 0)
        std::fprintf(stderr, image_text::warn_folded, name, notes.folded_letters);
    if (notes.blanked_symbols > 0)
        std::fprintf(stderr, image_text::warn_blanked, name, notes.blanked_symbols);
    if (notes.kanji_fill > 0)
        std::fprintf(stderr, image_text::warn_kanji_fill, name, notes.kanji_fill);
    if (notes.ejse_f9ea > 0)
        std::fprintf(stderr, image_text::warn_ejse_f9ea, name, notes.ejse_f9ea);
}

// The text of the records, in the requested form.
bool make_output(const std::vector<std::string>& records, const extract_request& r,
                 std::string& output) {
    if (r.raw || r.decoding.kanji_code == kanji_binary) {
        for (const std::string& record : records) output += record;
        return true;
    }
    decode_notes notes;
    std::string sjis;
    for (const std::string& record : records) {
        sjis += decode_record(reinterpret_cast<const std::uint8_t*>(record.data()), record.size(),
                              r.decoding, notes);
        sjis += '\n';
    }
    warn_about(notes, r);
    if (!r.utf8) {
        output = std::move(sjis);
        return true;
    }
    long unconverted = 0;
    if (!to_utf8(sjis, output, unconverted)) {
        std::fputs(image_text::no_converter, stderr);
        return false;
    }
    if (unconverted > 0)
        std::fprintf(stderr, image_text::warn_no_utf8, r.name.c_str(), unconverted);
    return true;
}

bool write_output(const extract_request& r, const std::string& output) {
    if (r.output.empty()) {
        std::fwrite(output.data(), 1, output.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    struct stat image {
    }, target{};
    if (stat(r.image.c_str(), &image) == 0 && stat(r.output.c_str(), &target) == 0 &&
        image.st_dev == target.st_dev && image.st_ino == target.st_ino) {
        std::fprintf(stderr, image_text::cannot_write, r.output.c_str(),
                     image_text::output_is_image);
        return false;
    }
    std::FILE* file = std::fopen(r.output.c_str(), "wb");
    bool written =
        file != nullptr && std::fwrite(output.data(), 1, output.size(), file) == output.size();
    int error = errno;
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        std::fprintf(stderr, image_text::cannot_write, r.output.c_str(), std::strerror(error));
    return written;
}

int extract(const extract_request& r) {
    diskette d;
    if (!open_diskette(command_name, r.image, d)) return 1;
    std::vector<data_set_entry> entries = active_data_sets(d);
    const data_set_entry* entry = find_data_set(entries, r.name);
    if (entry == nullptr) {
        close_diskette();
        std::fprintf(stderr, image_text::no_such_data_set, r.image.c_str(), r.name.c_str());
        return 1;
    }
    data_set_layout layout = layout_of(d, entry->label);
    if (!layout.known) {
        close_diskette();
        std::fprintf(stderr, image_text::records_not_found, r.image.c_str(), r.name.c_str(),
                     layout.note.c_str());
        return 1;
    }
    std::vector<std::uint8_t> sectors =
        read_data_sectors(d, *entry->label.beginning_of_extent, layout.sectors);
    close_diskette();
    if (!layout.exact)
        std::fprintf(stderr, image_text::warn_inexact_count, r.name.c_str(), layout.note.c_str());
    std::string output;
    if (!make_output(records_of(sectors, layout, d.sector_size), r, output)) return 1;
    return write_output(r, output) ? 0 : 1;
}

}  // namespace

int run_extract(int argument_count, char** arguments) {
    command_arguments args;
    if (!parse_command_arguments(argument_count, arguments, extract_options, args)) return 2;
    if (args.help) {
        std::fputs(image_text::extract_usage, stdout);
        return 0;
    }
    extract_request request;
    if (!read_request(args, request)) return 2;
    try {
        return extract(request);
    } catch (const program_end& end) {
        return report_program_end(command_name, end.code);
    }
}
