// SPDX-License-Identifier: MIT
// hostdisk-image list, list --json, check, map and extract on hostile images: a diskette with
// data sets (D88 or IMD, as hostdisk wrote it) with any bytes patched in and cut anywhere, or
// any file at all. The command must end with exit code 0 or 1, never crash or hang; list
// --json must print one valid JSON document; a failure must be one message on standard error
// (extract may warn before it), and nothing on standard output but check's problem lines.
//
// Input: command, image choice, extract choices, cut (4 bytes), then patches: where (1 byte:
// anywhere, or in the first 64 KB: the header, the track table and the label area; then
// offset, length, bytes), or label fields written through the image's format, D88 or IMD
// alike (fuzz::patch_label_fields). With the last image choice the rest of the input is the
// whole file. On an image changed only in label fields, an active label that is damaged must
// be named so by check and list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/code_tables.h"
#include "disk/disk_address.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "driver/driver.h"
#include "image_tool/image_tool.h"
#include "index/logical_format.h"
#include "support.h"

namespace {

// One file serves twice: as drive b: while the base diskettes are filled, and then as the image
// each fuzzed command opens.
const std::string& image_path() {
    static const std::string path = fuzz::temp_dir() + "/disk.img";
    return path;
}

// The label area of such a diskette spans extension_cylinders + 1 cylinders, so 0 means the index
// cylinder alone.
struct base_diskette {
    std::int16_t sector_size;
    std::int16_t extension_cylinders;
    const char* format;
    const char* options;  // of the hostdisk run that fills it
};
// A row's position is the image choice of the input, so adding or moving a row changes what a
// saved input means. The choice one past the last row, now 3, takes the whole file from the input.
constexpr base_diskette bases[] = {
    {256, 1, "d88", "/B10"}, {512, 0, "imd", "/R300"}, {1024, 0, "d88", "/KC=BINARY"}};

// The diskettes with data sets A, B (spanned or blocked records, kanji) and C (empty), made once.
const std::vector<std::vector<std::uint8_t>>& base_images() {
    static const std::vector<std::vector<std::uint8_t>> images = [] {
        std::vector<std::vector<std::uint8_t>> made;
        std::string sources = fuzz::temp_dir() + "/a";
        mkdir(sources.c_str(), 0755);
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "LINE " + std::to_string(i) + " \x93\xfa\x96\x7b\x8c\xea \xb6\xc0\xb6\xc5\r\n";
        fuzz::write_bytes(sources + "/A.TXT",
                          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        fuzz::write_bytes(sources + "/B.TXT",
                          {reinterpret_cast<const std::uint8_t*>(text.data()), 700});
        fuzz::write_bytes(sources + "/C.TXT", {});
        bound_drive source_drive(fuzz::drives(), 0, sources),
            image_drive(fuzz::drives(), 1, image_path());
        for (const base_diskette& b : bases) {
            fuzz::check(physical_format(image_path(), b.format, b.sector_size, 0xE5, true) == 0,
                        "a diskette image is made");
            std::vector<std::uint8_t> labels((b.extension_cylinders + 1) * 52 * 256);
            format_index_cylinder(fuzz::drives(), geometry_of_sector_size(b.sector_size), 1,
                                  b.sector_size, b.extension_cylinders, labels.data());
            bios_release_drives(fuzz::drives());
            std::vector<std::string> words{"hostdisk", "A:*.*", "b:", b.options};
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            fuzz::check(run_hostdisk(static_cast<int>(words.size()), argv.data()) == 0,
                        "the base run completes");
            made.push_back(fuzz::read_bytes(image_path()));
        }
        return made;
    }();
    return images;
}

// The low half comes first: 5678h, then 1234h give 12345678h. The halves are read in separate
// statements because the operands of | have no fixed order of evaluation, and the high one is
// widened before the shift so that it cannot overflow an int.
std::uint32_t take_u32(fuzz::input& in) {
    std::uint32_t low = in.take_u16();
    return low | static_cast<std::uint32_t>(in.take_u16()) << 16;
}

// labels_only: the image was changed only in label fields (patch_label_fields), so that the
// labels can be read from it as the base's geometry has them.
std::vector<std::uint8_t> hostile_image(fuzz::input& in, std::uint8_t choice, bool& labels_only) {
    labels_only = false;
    if (choice >= std::size(bases)) {
        auto rest = in.rest();
        return {rest.begin(), rest.end()};
    }
    std::vector<std::uint8_t> image = base_images()[choice];
    std::uint32_t cut = take_u32(in);
    labels_only = !(cut & 0x80000000u);
    while (in.size > 0) {
        std::uint8_t where = in.take_u8();
        if (where % 4 == 3) {  // label fields, written through the format (D88 or IMD)
            fuzz::patch_label_fields(image, bases[choice].extension_cylinders, in, 1);
            continue;
        }
        labels_only = false;
        std::size_t offset = where % 2 == 0 ? take_u32(in) % image.size() : in.take_u16();
        auto bytes = in.take(in.take_u8() % 64 + 1);
        for (std::size_t k = 0; k < bytes.size() && offset + k < image.size(); ++k)
            image[offset + k] = bytes[k];
    }
    if (cut & 0x80000000u) image.resize((cut & 0x7FFFFFFFu) % (image.size() + 1));
    return image;
}

// Whether an active label of the image is damaged (fuzz::extent_is_damaged), read from the
// format's model of the file.
bool has_damaged_label(const std::vector<std::uint8_t>& file, const base_diskette& base) {
    const image_format* format = recognise_image(file);
    disk_image image;
    if (format == nullptr || !format->read(file, image)) return false;
    for (const image_track& t : image.tracks) {
        if (t.cylinder > base.extension_cylinders) continue;
        for (const image_sector& s : t.sectors) {
            if (t.cylinder == 0 && t.head == 0 && s.record < 8) continue;
            std::size_t labels = t.cylinder == 0 && t.head == 0 ? 1 : 2;
            for (std::size_t half = 0; half < labels && (half + 1) * 128 <= s.data.size(); ++half) {
                std::uint8_t label[128];
                for (std::size_t i = 0; i < 128; ++i)
                    label[i] = ebcdic_to_ank[s.data[half * 128 + i]];
                if (std::memcmp(label, "HDR", 3) == 0 &&
                    fuzz::extent_is_damaged(label, base.sector_size, base.extension_cylinders))
                    return true;
            }
        }
    }
    return false;
}

// Standard output and error of a call, each into a file of its own.
struct captured {
    std::string out, err;
};

std::string read_text(const std::string& path) {
    std::vector<std::uint8_t> bytes = fuzz::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Redirects descriptors 1 and 2 rather than the stdio streams, so that output written past stdio
// is caught too. The words are taken by value because the tool gets writable pointers to them.
int run_captured(std::vector<std::string> words, captured& c) {
    static const std::string out_path = fuzz::temp_dir() + "/out";
    static const std::string err_path = fuzz::temp_dir() + "/err";
    // Text still buffered from before the call would otherwise end up in the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    // Descriptors 1 and 2 now keep the files open. Left open, these two would add up over the runs
    // until the process had no descriptors left.
    close(out);
    close(err);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int code = run_image_tool(static_cast<int>(words.size()), argv.data());
    // What the tool left in the stdio buffers must go out while 1 and 2 still lead to the files,
    // or it would miss the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    c.out = read_text(out_path);
    c.err = read_text(err_path);
    return code;
}

// ---- a strict JSON reader: true when the text is one JSON value and nothing else ----

struct json_reader {
    // A reference, so the text must outlive the reader. The methods share the cursor i; after a
    // failure its place means nothing, as the first false ends the whole read.
    const std::string& t;
    std::size_t i = 0;
    int depth = 0;

    void blanks() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\t' || t[i] == '\r')) ++i;
    }
    bool literal(const char* word) {
        std::string w(word);
        // A text that ends inside the word compares unequal, and the cursor stays put on a
        // mismatch, so value() can try one word after another.
        if (t.compare(i, w.size(), w) != 0) return false;
        i += w.size();
        return true;
    }
    bool string() {
        if (i >= t.size() || t[i] != '"') return false;
        for (++i; i < t.size(); ++i) {
            auto c = static_cast<unsigned char>(t[i]);
            if (c == '"') return ++i, true;
            // JSON wants control characters escaped, so a raw line end or zero byte inside a
            // string is an error.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i >= t.size()) return false;
                if (t[i] == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (++i >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i])))
                            return false;
                } else if (std::string("\"\\/bfnrt").find(t[i]) == std::string::npos) {
                    return false;
                }
            } else if (c >= 0x80) {
                // The lead byte tells how many continuation bytes must follow: E6h needs two. A
                // stray continuation byte or C0h and C1h give -1, and leads above F4h would pass
                // the end of Unicode.
                int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
                if (more < 0 || c > 0xF4) return false;
                for (int k = 0; k < more; ++k)
                    if (++i >= t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80)
                        return false;
            }
        }
        return false;
    }
    bool number() {
        std::size_t start = i;
        if (i < t.size() && t[i] == '-') ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        // Refuses an empty match and a lone minus sign. Only whole numbers are read: in 1.5 the
        // cursor stops at the point, which the caller then refuses.
        return i > start && std::isdigit(static_cast<unsigned char>(t[i - 1]));
    }
    // Entered with the cursor on the opening bracket. After a comma another item must follow, so
    // [1,] fails.
    template <typename Item>
    bool sequence(char close, Item item) {
        ++i;
        blanks();
        if (i < t.size() && t[i] == close) return ++i, true;
        for (;;) {
            if (!item()) return false;
            blanks();
            if (i < t.size() && t[i] == close) return ++i, true;
            if (i >= t.size() || t[i] != ',') return false;
            ++i;
        }
    }
    bool value() {
        // Bounds the recursion: 16 arrays inside one another pass, a 17th fails.
        if (++depth > 16) return false;
        blanks();
        bool ok = false;
        if (i >= t.size()) return false;
        if (t[i] == '{')
            ok = sequence('}', [&] {
                // sequence() does not skip the blanks behind a comma, so each item does it itself;
                // for arrays value() does.
                blanks();
                if (!string()) return false;
                blanks();
                if (i >= t.size() || t[i++] != ':') return false;
                return value();
            });
        else if (t[i] == '[')
            ok = sequence(']', [&] { return value(); });
        else if (t[i] == '"')
            ok = string();
        else
            ok = literal("true") || literal("false") || literal("null") || number();
        --depth;
        return ok;
    }
    bool document() {
        if (!value()) return false;
        blanks();
        return i == t.size();
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Text behind the last line end fails here: "a\nb" leaves start at 2 with a size of 3. Empty
    // text passes and gives no lines.
    fuzz::check(start == text.size(), "every line ends with a line end");
    return lines;
}

void check_outcome(const std::string& command, bool json, int code, const captured& c) {
    fuzz::check(code == 0 || code == 1, "exit code 0 or 1");
    std::string prefix = "hostdisk-image " + command + ": ";
    std::vector<std::string> err = lines_of(c.err);
    lines_of(c.out);
    bool extract = command == "extract";
    std::size_t warnings = 0;
    for (const std::string& line : err)
        if (line.rfind(prefix + "warning: ", 0) == 0 || line.rfind(prefix + "(", 0) == 0)
            ++warnings;
    // Before the message of a failure: warnings, and the lines that name what could not be
    // read (a label sector, a data set that extract --all leaves out).
    std::size_t before_message = 0;
    for (std::size_t i = 0; i + 1 < err.size(); ++i)
        if (err[i].rfind(prefix + "warning: ", 0) == 0 || err[i].rfind(prefix + "(", 0) == 0 ||
            (err[i].rfind(prefix, 0) == 0 && err[i].find(" cannot be read") != std::string::npos))
            ++before_message;
    if (code == 0) {
        fuzz::check(warnings == err.size() && (extract || err.empty()),
                    "a command that succeeds prints no message (extract: only warnings)");
        if (json) fuzz::check(json_reader{c.out}.document(), "list --json prints valid JSON");
        return;
    }
    if (command == "check" && !c.out.empty() && c.err.empty()) return;  // the problem lines
    fuzz::check(
        !err.empty() && before_message == err.size() - 1 && err.back().rfind(prefix, 0) == 0,
        "a failure is one message");
    // check shows what is damaged in the file before it says that it cannot read the diskette.
    fuzz::check(c.out.empty() || command == "check", "a failure prints nothing on standard output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    base_images();
    fuzz::quiet_console();
    fuzz::input in{data, size};
    static const char* const commands[] = {"list", "list", "check", "map", "extract"};
    std::uint8_t which = in.take_u8() % 5;
    std::uint8_t choice = in.take_u8() % (std::size(bases) + 1);
    std::uint8_t extract_choice = in.take_u8();
    bool labels_only = false;
    std::vector<std::uint8_t> image = hostile_image(in, choice, labels_only);
    const bool damaged_label = labels_only && has_damaged_label(image, bases[choice]);
    fuzz::write_bytes(image_path(), image);

    std::string command = commands[which];
    std::vector<std::string> words{"hostdisk-image", command, image_path()};
    if (which == 1) words.push_back("--json");
    if (which == 3) words.insert(words.end(), {"--color", "never"});
    if (command == "extract") {
        static const char* const names[] = {"A", "B", "C", "NONE"};
        static const char* const codes[] = {"JEF", "KEIS", "EJSE", "INTERNAL", "BINARY"};
        words.push_back(names[extract_choice % 4]);
        words.insert(words.end(), {"--kanji-code", codes[extract_choice / 4 % 5], "--shift-mode",
                                   std::to_string(extract_choice / 20 % 3), "--encoding",
                                   extract_choice & 0x80 ? "utf-8" : "sjis", "--output",
                                   fuzz::temp_dir() + "/records"});
        if (extract_choice & 0x40) words.push_back("--raw");
    }
    captured c;
    int code = run_captured(words, c);
    check_outcome(command, which == 1, code, c);
    // A damaged label is named as damaged, by check and by list alike.
    if (damaged_label) {
        if (command == "check")
            fuzz::check(code == 1 && c.out.find(") is damaged: ") != std::string::npos,
                        "check names a damaged label");
        if (command == "list")
            fuzz::check(c.out.find(which == 1 ? "\"damaged_label\": \"label "
                                              : "Free data:   none: label ") != std::string::npos,
                        "list names a damaged label");
    }
    return 0;
}
