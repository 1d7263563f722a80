// SPDX-License-Identifier: MIT
// A whole hostdisk run: one to three source files of any content under any record length,
// blocking factor, shift mode and kanji code, onto a freshly formatted diskette (D88 or IMD;
// 256-byte sectors with an extension cylinder, 512 or 1024) with up to three labels planted
// from the input (active, free or neither; sound or damaged extents). Afterwards the image
// must read whole. With a damaged active label planted, nothing is written and the run ends
// with exit code 1 at its first file that is no duplicate. Otherwise the planted labels stay
// as they were, and the new data sets have one active label per data set name (every one
// after a completed run), with extents that lie in the data area, do not overlap, and begin
// behind every planted extent and end of data.
//
// Input: image choice, /R (2 bytes), /B, /K, /KC, number of files, then per file its length
// (2 bytes) and bytes, then the planted labels (fuzz::patch_label_fields).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/code_tables.h"
#include "disk/disk_address.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "driver/driver.h"
#include "host/drives.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "support.h"

namespace {

// Drives count from 0 for A, so 1 matches paths[1] in fresh_images and the b: word given to the
// run.
constexpr int destination = 1;  // B:

struct diskette {
    std::int16_t sector_size;
    std::int16_t extension_cylinders;
    const char* format;
};
// The 256-byte D88 row alone has an extension cylinder: such cylinders have 256-byte sectors and
// exist only where the data area has them too.
constexpr diskette diskettes[] = {
    {256, 1, "d88"}, {512, 0, "d88"}, {1024, 0, "d88"}, {256, 0, "imd"}};

const std::string& image_path() {
    static const std::string path = fuzz::temp_dir() + "/b.img";
    return path;
}

const std::string& source_dir() {
    static const std::string dir = fuzz::temp_dir() + "/a";
    return dir;
}

// The formatted diskettes, made once.
const std::vector<std::vector<std::uint8_t>>& fresh_images() {
    static const std::vector<std::vector<std::uint8_t>> images = [] {
        std::vector<std::vector<std::uint8_t>> made;
        drives_of_run().paths[1] = image_path();
        mkdir(source_dir().c_str(), 0755);
        drives_of_run().paths[0] = source_dir();
        for (const diskette& d : diskettes) {
            fuzz::check(physical_format(image_path(), d.format, d.sector_size, 0xE5, true) == 0,
                        "a diskette image is made");
            std::vector<std::uint8_t> labels((d.extension_cylinders + 1) * 52 * 256);
            format_index_cylinder(fuzz::drives(), geometry_of_sector_size(d.sector_size),
                                  destination, d.sector_size, d.extension_cylinders, labels.data());
            bios_release_drives(fuzz::drives());
            made.push_back(fuzz::read_bytes(image_path()));
        }
        return made;
    }();
    return images;
}

struct active_label {
    std::int32_t place;  // CCHSS x 2 + half of the label
    std::string name;
    std::string bytes;  // the 128 bytes, PC code
    bool damaged;
    std::int32_t begin, end, end_of_data;  // when not damaged
};

// Reads a decimal field of a label already turned into PC code; leading zeros do no harm, so 01001
// gives 1001. The field must hold digits only, because no character is checked.
std::int32_t number_at(const std::uint8_t* label, label_field field) {
    std::int32_t value = 0;
    for (std::size_t i = 0; i < field.width; ++i)
        value = value * 10 + (label[field.offset + i] - '0');
    return value;
}

// The active labels of the image, read straight from the file's model.
std::vector<active_label> active_labels(const disk_image& image, const diskette& d) {
    std::vector<active_label> found;
    for (const image_track& t : image.tracks) {
        if (t.cylinder > d.extension_cylinders) continue;
        for (const image_sector& s : t.sectors) {
            if (t.cylinder == 0 && t.head == 0 && s.record < first_label_sector) continue;
            std::vector<std::uint8_t> pc(s.data.size());
            std::transform(s.data.begin(), s.data.end(), pc.begin(),
                           [](std::uint8_t b) { return ebcdic_to_ank[b]; });
            std::size_t labels = t.cylinder == 0 && t.head == 0 ? 1 : 2;
            for (std::size_t half = 0; half < labels && (half + 1) * label_size <= pc.size();
                 ++half) {
                const std::uint8_t* label = pc.data() + half * label_size;
                if (std::string(label, label + 3) != "HDR") continue;
                active_label a;
                a.place = (t.cylinder * 1000 + t.head * 100 + s.record) * 2 +
                          static_cast<std::int32_t>(half);
                a.name = std::string(label + data_set_name_field.offset,
                                     label + data_set_name_field.offset + 8);
                a.bytes = std::string(label, label + label_size);
                a.damaged = fuzz::extent_is_damaged(label, d.sector_size, d.extension_cylinders);
                a.begin = a.damaged ? 0 : number_at(label, beginning_of_extent_field);
                a.end = a.damaged ? 0 : number_at(label, end_of_extent_field);
                a.end_of_data = a.damaged ? 0 : number_at(label, end_of_data_field);
                found.push_back(a);
            }
        }
    }
    return found;
}

std::vector<active_label> labels_of_file(const diskette& d,
                                         const std::vector<std::uint8_t>& bytes) {
    const image_format* format = recognise_image(bytes);
    fuzz::check(format == image_format_named(d.format), "the image keeps its format");
    disk_image image;
    fuzz::check(format->read(bytes, image) && !image.damaged, "the image reads whole");
    return active_labels(image, d);
}

// before: the image as the run found it (with the labels planted on it); names: the data set
// names of the files.
// plain_code: what the same command gave on the diskette without the planted labels (1 when
// its options are refused).
void check_image(const diskette& d, int exit_code, int plain_code,
                 const std::vector<std::uint8_t>& before, const std::set<std::string>& names) {
    std::vector<std::uint8_t> bytes = fuzz::read_bytes(image_path());
    std::vector<active_label> old_labels = labels_of_file(d, before);
    std::vector<active_label> labels = labels_of_file(d, bytes);
    std::set<std::string> old_names;
    bool damaged = false;
    for (const active_label& l : old_labels) {
        old_names.insert(l.name);
        damaged = damaged || l.damaged;
    }
    if (damaged) {
        // Nothing is written behind a damaged label: the first file that is no duplicate stops
        // the run.
        fuzz::check(bytes == before, "a damaged label leaves the image as it was");
        bool all_duplicates =
            std::includes(old_names.begin(), old_names.end(), names.begin(), names.end());
        fuzz::check(exit_code == (all_duplicates && plain_code == 0 ? 0 : 1),
                    "a damaged label stops the run at its first file that is no duplicate");
        return;
    }
    std::set<std::int32_t> old_places;
    for (const active_label& l : old_labels) old_places.insert(l.place);
    std::vector<active_label> made;
    for (const active_label& l : labels) {
        auto old = std::find_if(old_labels.begin(), old_labels.end(),
                                [&](const active_label& o) { return o.place == l.place; });
        if (old != old_labels.end()) {
            fuzz::check(old->bytes == l.bytes, "the labels on the diskette stay as they were");
            continue;
        }
        made.push_back(l);
    }
    fuzz::check(made.size() + old_labels.size() == labels.size(), "no active label is lost");
    std::set<std::string> seen;
    for (const active_label& l : made) {
        fuzz::check(names.count(l.name) == 1 && old_names.count(l.name) == 0,
                    "a new data set bears a name of the run that was not on the diskette");
        fuzz::check(seen.insert(l.name).second, "one active label per data set name");
        fuzz::check(!l.damaged, "a new label is sound");
    }
    if (exit_code == 0) {
        std::set<std::string> all = seen;
        all.insert(old_names.begin(), old_names.end());
        fuzz::check(std::includes(all.begin(), all.end(), names.begin(), names.end()),
                    "a completed run records every data set");
    }
    std::sort(made.begin(), made.end(),
              [](const active_label& a, const active_label& b) { return a.begin < b.begin; });
    std::int32_t first_data = first_data_sector(d.extension_cylinders);
    for (std::size_t i = 0; i < made.size(); ++i) {
        fuzz::check(made[i].begin >= first_data && made[i].end <= 74126,
                    "an extent in the data area");
        if (i > 0) fuzz::check(made[i].begin > made[i - 1].end, "extents do not overlap");
        for (const active_label& o : old_labels) {
            fuzz::check(made[i].begin < o.begin || made[i].begin > o.end,
                        "a new data set begins inside no extent on the diskette");
            fuzz::check(made[i].begin >= o.end_of_data,
                        "a new data set begins behind every end of data on the diskette");
            fuzz::check(
                made[i].end < o.begin || made[i].end < made[i].begin || made[i].begin > o.end,
                "a new extent covers no extent on the diskette");
        }
    }
}

std::string option(const char* name, int value) {
    return std::string(name) + std::to_string(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& images = fresh_images();
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::size_t which = in.take_u8() % std::size(diskettes);
    std::vector<std::string> words{"hostdisk", "A:*.*", "b:"};
    std::uint16_t r = in.take_u16();
    if (!(r & 0x8000)) words.push_back(option("/R", r % 1100 + 1));
    if (std::uint8_t b = in.take_u8() % 40) words.push_back(option("/B", b - 1));
    if (std::uint8_t k = in.take_u8() % 4) words.push_back(option("/K", k - 1));
    static const char* const codes[] = {"",         "/KC=BINARY", "/KC=JEF",
                                        "/KC=KEIS", "/KC=EJSE",   "/KC=INTERNAL"};
    if (std::uint8_t c = in.take_u8() % 6) words.push_back(codes[c]);

    static const char* const file_names[] = {"A.TXT", "B.TXT", "A.DAT"};
    static const char* const data_set_names[] = {"A       ", "B       ", "A       "};
    for (const char* name : file_names) unlink((source_dir() + "/" + name).c_str());
    std::set<std::string> names;
    int files = in.take_u8() % 3 + 1;
    for (int i = 0; i < files; ++i) {
        fuzz::write_bytes(source_dir() + "/" + file_names[i], in.take(in.take_u16() % 4096));
        names.insert(data_set_names[i]);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The same command on the fresh diskette first: whether its options are refused.
    fuzz::write_bytes(image_path(), images[which]);
    int plain_code = run_hostdisk(static_cast<int>(words.size()), argv.data());
    fuzz::quiet_console();

    // The rest of the input plants labels on the fresh diskette, damaged ones too.
    std::vector<std::uint8_t> before = images[which];
    fuzz::patch_label_fields(before, diskettes[which].extension_cylinders, in, 3);
    fuzz::write_bytes(image_path(), before);

    int code = run_hostdisk(static_cast<int>(words.size()), argv.data());
    fuzz::check(code == 0 || code == 1, "exit code 0 or 1");
    check_image(diskettes[which], code, plain_code, before, names);
    return 0;
}
