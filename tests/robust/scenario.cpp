// SPDX-License-Identifier: MIT
#include "robust/scenario.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "image/image_formats.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace robust {

namespace {

// 2005-03-12 12:00 local time-ish: a date no run happens on, so a label that took today's
// date instead of the file's shows.
constexpr long source_file_time = 1110628800;

// The time is set after the bytes are written, because a write would move the file's time back to
// the present.
void write_source(const std::string& path, const std::string& bytes) {
    test::write_file(path, bytes);
    test::set_file_time(path, source_file_time);
}

// Text lines of several lengths, every tenth with kanji, one longer than a record.
std::string text_file(int lines, int seed) {
    // The kanji are turned into Shift-JIS here, so the whole text is built as bytes and its
    // lengths count bytes, not characters.
    std::string kanji = test::iconv_to_sjis("日本語の行です、ｶﾀｶﾅも");
    std::string out;
    for (int i = 0; i < lines; ++i) {
        char head[48];
        std::snprintf(head, sizeof head, "LINE %04d OF FILE %d ", i, seed);
        std::string line = head;
        if (i % 10 == 3) line += kanji;
        line += std::string(static_cast<std::size_t>((i * 7 + seed) % 50),
                            static_cast<char>('a' + (i + seed) % 26));
        // With one line or more, lines / 2 is a line that exists, so even a one-line file (1 / 2 =
        // 0) gets the long line.
        if (i == lines / 2) line += std::string(170, 'L');  // continues over records
        out += line + "\r\n";
    }
    return out;
}

// Writes the IMD image again with its uniform sectors as one byte each.
void store_compact(const std::string& path) {
    // The image goes through the model: it is parsed from the file, then written over the same
    // path with compact storage. Bytes that do not parse as IMD throw before the file is touched.
    std::string file = test::read_file(path);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    disk_image image;
    if (!image_format_named("imd")->read(bytes, image))
        throw std::runtime_error("not an IMD: " + path);
    std::vector<std::uint8_t> compact =
        image_format_named("imd")->write(image, sector_storage::compact);
    test::write_file(path, std::string(compact.begin(), compact.end()));
}

}  // namespace

// The values fill run_setup in the order of its fields: name, format, sector size, options,
// format_first, compact. The fields left out keep their defaults, so many_files is 0 and no sync
// interval is set. The flag format_first has to agree with a /F option, since the flag alone makes
// run_hostdisk answer y and make_workspace put OLD on the image.
std::vector<run_setup> standard_setups() {
    return {
        {"d88-256-P", "d88", 256, {}, false},
        {"d88-256-B", "d88", 256, {"/B10"}, false},
        {"d88-256-S", "d88", 256, {"/R300"}, false},
        {"imd-512-P", "imd", 512, {}, false},
        {"imd-512-B", "imd", 512, {"/B7"}, false},
        {"imd-256-S-compact", "imd", 256, {"/R300"}, false, true},
        {"d88-256-F1", "d88", 256, {"/F1", "/B5"}, true},
        {"imd-1024-F-compact", "imd", 1024, {"/F"}, true, true},
    };
}

std::vector<run_setup> many_file_setups() {
    // The fields after compact are set by name, so the initialiser need not spell out those in
    // between.
    run_setup d88{"d88-256-300-files", "d88", 256, {}, false};
    d88.many_files = 300;
    d88.sync_interval_ms = 2;
    run_setup imd{"imd-256-300-files", "imd", 256, {"/B3"}, false};
    imd.many_files = 300;
    imd.sync_interval_ms = 2;
    return {d88, imd};
}

// Index 0 gives F001 and index 299 gives F300. The padding to three digits keeps the order of the
// names equal to the order of the indices up to F999.
std::string many_file_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", i + 1);
    return name;
}

std::vector<std::string> data_set_names_of_sources(const run_setup& setup) {
    // Only a setup with many files has generated names. They must come from the same
    // many_file_name calls that make_workspace uses for the source files, less the .TXT ending.
    if (setup.many_files == 0) return data_set_names_of_sources();
    std::vector<std::string> names;
    for (int i = 0; i < setup.many_files; ++i) names.push_back(many_file_name(i));
    return names;
}

std::vector<std::string> source_names() {
    return {"A.TXT", "B.TXT", "C.TXT", "D.TXT"};
}

std::vector<std::string> data_set_names_of_sources() {
    return {"A", "B", "C", "D"};
}

test::environment hostdisk_environment(const workspace& w, const test::environment& extra) {
    test::environment env = {{"HOSTDISK_A", w.sources},     {"HOSTDISK_B", w.image},
                             {"HOSTDISK_CONSOLE", "utf-8"}, {"KC", "<unset>"},
                             {"HOSTDISK_TRACE", "<unset>"}, {"HOSTDISK_WRITE_LOG", "<unset>"},
                             {"HOSTDISK_FAULT", "<unset>"}, {"HOSTDISK_SYNC_INTERVAL", "<unset>"}};
    // The caller's entries go after the base ones, so a drill that sets HOSTDISK_FAULT or
    // HOSTDISK_WRITE_LOG has its entry behind the "<unset>" one for the same name.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<std::string> hostdisk_arguments(const run_setup& setup) {
    std::vector<std::string> argv = {test::hostdisk_bin, "a:*.*", "b:"};
    argv.insert(argv.end(), setup.options.begin(), setup.options.end());
    return argv;
}

test::run_result run_hostdisk(const workspace& w, const run_setup& setup,
                              const test::environment& extra) {
    test::environment env = extra;
    // An interval of 0 is passed on as a value, and only a negative one leaves the variable out.
    // It goes in front of the caller's entries, so one that the caller gives for the same variable
    // still comes later.
    if (setup.sync_interval_ms >= 0)
        env.insert(env.begin(), {"HOSTDISK_SYNC_INTERVAL", std::to_string(setup.sync_interval_ms)});
    return test::run_program(hostdisk_arguments(setup), hostdisk_environment(w, env),
                             setup.format_first ? "y" : "");
}

test::run_result image_tool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test::hostdisk_image_bin};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::run_program(
        argv,
        {{"KC", "<unset>"}, {"HOSTDISK_WRITE_LOG", "<unset>"}, {"HOSTDISK_FAULT", "<unset>"}});
}

workspace make_workspace(const run_setup& setup) {
    workspace w;
    w.dir = test::make_temp_dir();
    w.sources = w.dir + "/src";
    w.image = w.dir + "/b." + setup.format;
    mkdir(w.sources.c_str(), 0755);
    if (setup.many_files > 0) {
        // Files have 1 to 7 lines in turn, and the index is also the seed. File 9, F010.TXT, has 1
        // + 9 % 7 = 3 lines.
        for (int i = 0; i < setup.many_files; ++i)
            write_source(w.sources + "/" + many_file_name(i) + ".TXT", text_file(1 + i % 7, i));
        test::formatted_diskette({.sector_size = setup.sector_size,
                                  .extension_cylinders = 3,
                                  .format = setup.format,
                                  .path = w.image,
                                  .storage = sector_storage::full});
        return w;
    }
    // The four sources cover different cases: a medium and a long text, an empty file, and one
    // whose last line has no line end. Their names must stay in step with source_names and
    // data_set_names_of_sources.
    write_source(w.sources + "/A.TXT", text_file(40, 1));
    write_source(w.sources + "/B.TXT", text_file(150, 2));
    write_source(w.sources + "/C.TXT", "");
    write_source(w.sources + "/D.TXT", text_file(6, 4) + "NO LINE END");
    test::formatted_diskette(
        {.sector_size = setup.sector_size, .format = setup.format, .path = w.image});
    // This comes before the OLD run below, so that run already starts from the compact image.
    if (setup.compact) store_compact(w.image);
    if (setup.format_first) {
        // The copy shares the image but has its own source directory. OLD.TXT thus reaches the
        // image without becoming a source of the run under test, which uses w.
        workspace old = w;
        old.sources = w.dir + "/old";
        mkdir(old.sources.c_str(), 0755);
        write_source(old.sources + "/OLD.TXT", text_file(60, 9));
        run_setup plain = setup;
        // Without the options there is no /F, and without format_first no y is sent, so this run
        // writes OLD to the image instead of formatting it. The sync interval of the setup still
        // applies.
        plain.options = {};
        plain.format_first = false;
        test::run_result r = run_hostdisk(old, plain);
        if (r.exit_code != 0) throw std::runtime_error("the OLD run failed: " + r.err);
    }
    return w;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each '\n' ends a line, and a rest without one counts as a line too: "a\nb" gives a and b,
    // "a\n" gives only a, and an empty text gives none. A '\r' before the '\n' stays in the line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace robust
