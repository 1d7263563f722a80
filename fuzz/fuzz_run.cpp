// A whole hostdisk run: one to three source files of any content under any record length,
// blocking factor, shift mode and kanji code, onto a freshly formatted diskette (D88 or IMD;
// 256-byte sectors with an extension cylinder, 512 or 1024). Afterwards the image must read
// whole, and a completed run must have left one active label per data set name, with extents
// that do not overlap and lie in the data area.
//
// Input: image choice, /R (2 bytes), /B, /K, /KC, number of files, then per file its length
// (2 bytes) and bytes.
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
#include "driver/driver.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "platform/bios.h"
#include "platform/drives.h"
#include "platform/floppy.h"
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
    // Building the images also sets the drive paths and makes the source directory that later runs
    // use, so this must happen before the first run. The bytes stay in memory, and each execution
    // starts from a copy instead of formatting again.
    static const std::vector<std::vector<std::uint8_t>> images = [] {
        std::vector<std::vector<std::uint8_t>> made;
        drives_of_run().paths[1] = image_path();
        mkdir(source_dir().c_str(), 0755);
        drives_of_run().paths[0] = source_dir();
        for (const diskette& d : diskettes) {
            fuzz::check(physical_format(image_path(), d.format, d.sector_size, 0xE5, true) == 0,
                        "a diskette image is made");
            set_geometry_sector_size(d.sector_size);
            // Each label cylinder takes 52 slots of 256 bytes, 26 sectors on each of two heads.
            // With one extension cylinder that is 2 x 52 x 256 = 26624 bytes, without one 13312.
            std::vector<std::uint8_t> labels((d.extension_cylinders + 1) * 52 * 256);
            format_index_cylinder(destination, d.sector_size, d.extension_cylinders, labels.data());
            bios_release_drives();
            made.push_back(fuzz::read_bytes(image_path()));
        }
        return made;
    }();
    return images;
}

struct active_label {
    std::string name;
    std::int32_t begin, end;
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
std::vector<active_label> active_labels(const disk_image& image, int extension_cylinders) {
    std::vector<active_label> found;
    for (const image_track& t : image.tracks) {
        // Labels lie on cylinder 0 and the extension cylinders behind it; data cylinders are
        // passed over, so file contents that look like a label are not counted.
        if (t.cylinder > extension_cylinders) continue;
        for (const image_sector& s : t.sectors) {
            // The first sectors of the index track come before the data set labels and hold none.
            if (t.cylinder == 0 && t.head == 0 && s.record < first_label_sector) continue;
            std::vector<std::uint8_t> pc(s.data.size());
            std::transform(s.data.begin(), s.data.end(), pc.begin(),
                           [](std::uint8_t b) { return ebcdic_to_ank[b]; });
            // Cylinder 0 head 0 has 128-byte sectors with one label each, the other label tracks
            // 256-byte sectors with two. The size test in the loop also skips a sector whose data
            // is missing or short.
            std::size_t labels = t.cylinder == 0 && t.head == 0 ? 1 : 2;
            for (std::size_t half = 0; half < labels && (half + 1) * label_size <= pc.size();
                 ++half) {
                const std::uint8_t* label = pc.data() + half * label_size;
                if (std::string(label, label + 4) != "HDR1") continue;
                // Eight characters are kept with their trailing blanks, which is why the expected
                // names are padded to eight as well.
                found.push_back({std::string(label + data_set_name_field.offset,
                                             label + data_set_name_field.offset + 8),
                                 number_at(label, beginning_of_extent_field),
                                 number_at(label, end_of_extent_field)});
            }
        }
    }
    return found;
}

// Takes the file as the run left it and checks it from the outside in: format, model, names,
// extents. The format comparison comes first because the pointer is used right after it. A run
// that ended with code 1 must pass everything except the full list of names.
void check_image(const diskette& d, int exit_code, const std::set<std::string>& names) {
    std::vector<std::uint8_t> bytes = fuzz::read_bytes(image_path());
    const image_format* format = recognise_image(bytes);
    fuzz::check(format == image_format_named(d.format), "the image keeps its format");
    disk_image image;
    fuzz::check(format->read(bytes, image) && !image.damaged, "the image reads whole");
    std::vector<active_label> labels = active_labels(image, d.extension_cylinders);
    std::set<std::string> seen;
    for (const active_label& l : labels)
        fuzz::check(seen.insert(l.name).second, "one active label per data set name");
    if (exit_code == 0) fuzz::check(seen == names, "a completed run records every data set");
    // Once sorted by beginning, each extent needs comparing only with the one before it. Both ends
    // belong to the extent, so after 1001 to 1005 the next may begin at 1006 but not at 1005.
    std::sort(labels.begin(), labels.end(),
              [](const active_label& a, const active_label& b) { return a.begin < b.begin; });
    // The data area begins behind the extension cylinders: at 2001 with one of them, at 1001 with
    // none.
    std::int32_t first_data = first_data_sector(d.extension_cylinders);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        fuzz::check(labels[i].begin >= first_data && labels[i].end <= 74026,
                    "an extent in the data area");
        if (i > 0) fuzz::check(labels[i].begin > labels[i - 1].end, "extents do not overlap");
    }
}

std::string option(const char* name, int value) {
    return std::string(name) + std::to_string(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Must come before anything that uses the drives or the source directory, since its first call
    // sets them up.
    const auto& images = fresh_images();
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::size_t which = in.take_u8() % std::size(diskettes);
    std::vector<std::string> words{"hostdisk", "A:*.*", "b:"};
    std::uint16_t r = in.take_u16();
    // The top bit leaves /R out, so the default length is used too. Otherwise the length runs from
    // 1 to 1100: 1099 gives /R1100 and 1100 wraps to /R1.
    if (!(r & 0x8000)) words.push_back(option("/R", r % 1100 + 1));
    // Zero leaves the option out, and the other values are shifted down by one so that /B0 can
    // occur too: 1 gives /B0, 39 gives /B38. /K below works the same way, from /K0 to /K2.
    if (std::uint8_t b = in.take_u8() % 40) words.push_back(option("/B", b - 1));
    if (std::uint8_t k = in.take_u8() % 4) words.push_back(option("/K", k - 1));
    // The empty entry at index 0 is never passed on; it stands for leaving /KC out.
    static const char* const codes[] = {"",         "/KC=BINARY", "/KC=JEF",
                                        "/KC=KEIS", "/KC=EJSE",   "/KC=INTERNAL"};
    if (std::uint8_t c = in.take_u8() % 6) words.push_back(codes[c]);

    static const char* const file_names[] = {"A.TXT", "B.TXT", "A.DAT"};
    // A.TXT and A.DAT share one data set name, so a run with three files must end with two active
    // labels, not three.
    static const char* const data_set_names[] = {"A       ", "B       ", "A       "};
    // All three are removed because A:*.* would also pick up files left by an earlier execution
    // with more files. A file that is not there is no error here.
    for (const char* name : file_names) unlink((source_dir() + "/" + name).c_str());
    std::set<std::string> names;
    int files = in.take_u8() % 3 + 1;
    for (int i = 0; i < files; ++i) {
        // Lengths go up to 4095 bytes. When the input runs out the file is shorter or empty, but
        // it is still made and its name still expected.
        fuzz::write_bytes(source_dir() + "/" + file_names[i], in.take(in.take_u16() % 4096));
        names.insert(data_set_names[i]);
    }
    fuzz::write_bytes(image_path(), images[which]);

    // The pointers lead into the strings of words, which must not change or move from here until
    // the run ends. The closing null pointer is not part of the count passed on.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int code = run_hostdisk(static_cast<int>(words.size()), argv.data());
    fuzz::check(code == 0 || code == 1, "exit code 0 or 1");
    check_image(diskettes[which], code, names);
    return 0;
}
