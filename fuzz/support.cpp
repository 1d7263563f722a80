// SPDX-License-Identifier: MIT
#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/code_tables.h"
#include "console/console.h"
#include "image/disk_image.h"

namespace fuzz {

// Turns a fuzzer's bytes into test steps and aborts the process at the first broken rule.
// check_image_format reads a file into a model, sends the model through check_round_trip once for
// each storage, and then tries check_write_in_place on up to four sectors. patch_label_fields goes
// the other way: it draws label fields from the input and writes them into an image, while
// extent_is_damaged judges such fields with the same CCHSS stepping helpers. The drives, the
// console buffers and the temporary directory are function statics, so they last from one run to
// the next.
floppy_drives& drives() {
    static floppy_drives fuzz_drives;
    return fuzz_drives;
}

std::uint8_t input::take_u8() {
    if (size == 0) return 0;
    --size;
    return *data++;
}

// Low byte first: 0x34 then 0x12 gives 0x1234. The separate statement for the low byte fixes the
// order of the two reads, which a single expression would leave open.
std::uint16_t input::take_u16() {
    std::uint16_t low = take_u8();
    return static_cast<std::uint16_t>(low | take_u8() << 8);
}

// The count is cut to what is left before the pointer moves. The span points into the fuzzer's
// buffer without a copy, so it is valid only as long as that buffer.
std::span<const std::uint8_t> input::take(std::size_t count) {
    count = std::min(count, size);
    std::span<const std::uint8_t> piece{data, count};
    data += count;
    size -= count;
    return piece;
}

std::span<const std::uint8_t> input::rest() {
    return take(size);
}

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void quiet_console() {
    // Static, so that the addresses given to console_capture stay valid after the return; clearing
    // them on each call keeps the text from piling up over many runs.
    static std::string standard_error, standard_output;
    standard_error.clear();
    standard_output.clear();
    console_capture(&standard_error, &standard_output);
}

namespace {

// The size code and the data are compared separately because a sector's data need not have the
// length that its size code announces.
bool same_sector(const image_sector& a, const image_sector& b) {
    return a.cylinder == b.cylinder && a.head == b.head && a.record == b.record &&
           a.size_code == b.size_code && a.mode == b.mode && a.has_data == b.has_data &&
           a.deleted == b.deleted && a.data_error == b.data_error && a.data == b.data &&
           a.record_offset == b.record_offset && a.stored_compressed == b.stored_compressed;
}

bool same_track(const image_track& a, const image_track& b) {
    // With both ends given, std::equal also fails on a different number of sectors; the sectors
    // must match in the same order.
    return a.cylinder == b.cylinder && a.head == b.head && a.data_rate == b.data_rate &&
           a.mode == b.mode &&
           std::equal(a.sectors.begin(), a.sectors.end(), b.sectors.begin(), b.sectors.end(),
                      same_sector);
}

// What the drive writes in place: a sector with data of the size its ID announces.
bool writable_in_place(const image_sector& s) {
    return s.has_data && s.data.size() == sector_bytes(s.size_code) && !s.data.empty();
}

// Either one repeated byte or a pattern that rises by 7 modulo 256: seed 250 gives 250, 1, 8.
std::vector<std::uint8_t> new_sector_data(std::size_t size, std::uint8_t seed, bool uniform) {
    std::vector<std::uint8_t> data(size, seed);
    if (!uniform)
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7);
    return data;
}

void check_round_trip(const image_format& format, const disk_image& image, sector_storage storage,
                      bool recognised) {
    std::vector<std::uint8_t> first = format.write(image, storage);
    // A model read from another format's file (or from none) keeps that file's header.
    if (!recognised) return;
    // Compares addresses, so the format passed in must be the very object that recognise_image
    // returns.
    check(recognise_image(first) == &format, "a written image is taken for its own format");
    disk_image again;
    check(format.read(first, again), "a written image reads");
    // An implication: a damaged image may read back either way, an undamaged one must not come
    // back damaged.
    check(image.damaged || !again.damaged, "an undamaged image writes as an undamaged file");
    // Needs the same storage as the first write, since the two files are compared byte for byte.
    check(format.write(again, storage) == first, "writing what was read back gives the same file");
}

// Writes the sector in place as the drive does (the container's write_range and
// write_in_place on the file's table, the one way into a file in place) and reads the file
// again.
void check_write_in_place(const image_format& format, std::span<const std::uint8_t> file,
                          const disk_image& image, std::size_t track, std::size_t sector,
                          bool uniform) {
    // The caller passes only sectors that writable_in_place accepts, so the new data has the size
    // the sector ID announces.
    const image_sector& s = image.tracks[track].sectors[sector];
    std::vector<std::uint8_t> data =
        new_sector_data(s.data.size(), static_cast<std::uint8_t>(track * 31 + sector), uniform);
    sector_table table;
    check(format.index(file, table), "an image that reads has a table");
    check(table.tracks.size() == image.tracks.size(), "the table has the model's tracks");
    const track_entry& t = table.tracks[track];
    // The table may come back with this track not yet indexed; its sector entries must be filled
    // in before one is picked below.
    if (!t.indexed) format.index_track(file, table, track);
    // The entries of all tracks lie in one list, and t.first is where this track's begin: first 52
    // and sector 3 give entry 55.
    sector_entry& entry = table.sectors[t.first + sector];
    std::size_t begin = 0, end = 0;
    if (!format.write_range(table, entry, data, begin, end))
        return;  // the file is written anew instead
    check(begin <= end && end <= file.size(), "a write in place stays inside the file");
    std::vector<std::uint8_t> written(file.begin(), file.end());
    format.write_in_place(written, table, entry, data);
    // Compares what lies before begin and from end on: for a range of 128 to 256, bytes 0 to 127
    // and everything from 256.
    check(std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(begin),
                     file.begin()) &&
              std::equal(written.begin() + static_cast<std::ptrdiff_t>(end), written.end(),
                         file.begin() + static_cast<std::ptrdiff_t>(end)),
          "a write in place changes only its range");
    // Builds the expected model from the old one: a write replaces the data and clears both the
    // deleted and the data error mark, and every other field must survive.
    disk_image expected = image;
    image_sector& e = expected.tracks[track].sectors[sector];
    e.data = data;
    e.deleted = false;
    e.data_error = false;
    disk_image again;
    check(format.read(written, again), "an image written in place reads");
    check(same_image(again, expected),
          "an image written in place holds the new data and nothing "
          "else new");
}

}  // namespace

bool same_image(const disk_image& a, const disk_image& b) {
    return a.write_protected == b.write_protected && a.damaged == b.damaged &&
           a.header.container == b.header.container && a.header.bytes == b.header.bytes &&
           std::equal(a.tracks.begin(), a.tracks.end(), b.tracks.begin(), b.tracks.end(),
                      same_track);
}

void check_image_format(const image_format& format, std::span<const std::uint8_t> file) {
    // Taken before the read, so that probe, recognition and reading can be held against each other
    // on the same bytes.
    probe_result probe = format.probe(file);
    const image_format* recognised = recognise_image(file);
    disk_image image;
    if (!format.read(file, image)) {
        check(recognised != &format, "a recognised image reads");
        return;
    }
    // One direction only: a recognised file must have been claimed by the probe, but a claimed
    // file may still be recognised as another format.
    check(probe == probe_result::this_format || recognised != &format, "the probe agrees");
    check_round_trip(format, image, sector_storage::full, recognised == &format);
    check_round_trip(format, image, sector_storage::compact, recognised == &format);
    // The drive writes in place only into an image that it recognised and read whole.
    if (recognised != &format || image.damaged) return;
    int patched = 0;
    // Both loops test the limit, so the fourth sector ends the whole search. Each write starts
    // from the original file, so the changes do not add up.
    for (std::size_t t = 0; t < image.tracks.size() && patched < 4; ++t)
        for (std::size_t i = 0; i < image.tracks[t].sectors.size() && patched < 4; ++i) {
            if (!writable_in_place(image.tracks[t].sectors[i])) continue;
            // Alternates the data: the first and third sector get the pattern, the second and
            // fourth a single repeated byte.
            check_write_in_place(format, file, image, t, i, patched % 2 == 1);
            ++patched;
        }
}

namespace {

struct cchss_parts {
    int cylinder, head, sector;
};
// Splits by decimal places: 12108 is cylinder 12, head 1, sector 8.
cchss_parts parts_of(std::int32_t n) {
    return {n / 1000, n / 100 % 10, n % 100};
}
std::int32_t number_of(cchss_parts p) {
    return p.cylinder * 1000 + p.head * 100 + p.sector;
}
// Cylinder 0 has 26 sectors whatever the data sector size; a size other than 256 or 512 counts as
// 8 sectors.
int sectors_on(int cylinder, int sector_size) {
    return cylinder == 0 || sector_size == 256 ? 26 : sector_size == 512 ? 15 : 8;
}
bool is_sector(std::int32_t n, int sector_size) {
    cchss_parts p = parts_of(n);
    return p.cylinder <= 74 && p.head <= 1 && p.sector >= 1 &&
           p.sector <= sectors_on(p.cylinder, sector_size);
}
// Carries from sector to head to cylinder: with 512-byte sectors 5015 goes to 5101 and 5115 to
// 6001. It does not stop at the last cylinder, so 74115 gives 75001, which is_sector refuses.
std::int32_t step_forward(std::int32_t n, int sector_size) {
    cchss_parts p = parts_of(n);
    if (++p.sector > sectors_on(p.cylinder, sector_size)) {
        p.sector = 1;
        if (++p.head > 1) {
            p.head = 0;
            ++p.cylinder;
        }
    }
    return number_of(p);
}
std::int32_t step_back(std::int32_t n, int sector_size) {
    cchss_parts p = parts_of(n);
    if (--p.sector < 1) {
        if (--p.head < 0) {
            p.head = 1;
            --p.cylinder;
        }
        // Looked up after the cylinder has changed, because the sector before 1001 is 126, the
        // last of cylinder 0, for every sector size.
        p.sector = sectors_on(p.cylinder, sector_size);
    }
    return number_of(p);
}
// Blanks and signs fail, leading zeros pass: "01001" gives 1001. After a failure n holds only the
// digits read so far.
bool five_digits(const std::uint8_t* field, std::int32_t& n) {
    n = 0;
    for (int i = 0; i < 5; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        n = n * 10 + (field[i] - '0');
    }
    return true;
}

}  // namespace

bool extent_is_damaged(const std::uint8_t* label, int sector_size, int extension_cylinders) {
    std::int32_t boe, eoe, eod;
    if (!five_digits(label + 28, boe) || !five_digits(label + 34, eoe) ||
        !five_digits(label + 74, eod))
        return true;
    auto data = [&](std::int32_t n) {
        return is_sector(n, sector_size) && parts_of(n).cylinder > extension_cylinders;
    };
    if (!data(boe)) return true;
    // Must come before the order test below, which would refuse every empty data set: beginning
    // 1001 with end 126 is valid, provided the end of data is 1001 too.
    if (eoe == step_back(boe, sector_size)) return eod != boe;
    if (eoe < boe || !is_sector(eoe, sector_size)) return true;
    bool inside = eod >= boe && eod <= eoe && data(eod);
    // The position behind the extent needs its own case, since it may be no data sector: an extent
    // that ends at 74126 with 256-byte sectors allows 75001.
    return !inside && eod != step_forward(eoe, sector_size);
}

bool patch_label_fields(std::vector<std::uint8_t>& file, int extension_cylinders, input& in,
                        int labels) {
    const image_format* format = recognise_image(file);
    disk_image image;
    if (format == nullptr || !format->read(file, image) || image.damaged) return false;
    int sector_size = 0;
    // The data length of a cylinder 1 sector stands for the whole data area; it sets the steps and
    // the label's length code below.
    for (const image_track& t : image.tracks)
        if (t.cylinder == 1 && !t.sectors.empty())
            sector_size = static_cast<int>(t.sectors[0].data.size());
    // The label places in label order: cylinder 0 head 0 sectors 8 to 26, then two to a
    // sector of cylinder 0 head 1 and the extension cylinders.
    struct place {
        int cylinder, head, sector, half;
    };
    std::vector<place> places;
    // These sectors hold one label each, so half stays 0. Without extension cylinders the list has
    // 19 + 52 = 71 places.
    for (int s = 8; s <= 26; ++s) places.push_back({0, 0, s, 0});
    for (int c = 0; c <= extension_cylinders; ++c)
        for (int h = c == 0 ? 1 : 0; h <= 1; ++h)
            for (int s = 1; s <= 26; ++s)
                for (int half = 0; half < 2; ++half) places.push_back({c, h, s, half});
    // Padded to eight characters, the number copied into the label.
    static const char* const names[] = {"OLD1    ", "OLD2    ", "A       ", "B       "};
    // Ends early when the input runs out. Two rounds may pick the same place, and the later label
    // then replaces the earlier.
    for (int k = 0; k < labels && in.size > 0; ++k) {
        const place& p = places[in.take_u8() % places.size()];
        // One byte chooses state and name: 17 gives XDR1 (17 % 8 = 1) and the third name (17 / 8 %
        // 4 = 2).
        std::uint8_t kind = in.take_u8();
        std::uint8_t label[128];
        std::memset(label, ' ', sizeof label);
        std::memcpy(label, kind % 8 == 0 ? "DDR1" : kind % 8 == 1 ? "XDR1" : "HDR1", 4);
        std::memcpy(label + 5, names[kind / 8 % 4], 8);
        label[33] = sector_size == 512 ? '2' : sector_size == 1024 ? '3' : '1';
        std::memcpy(label + 22, "00256", 5);
        // Gives the first field a neighbour to step from. Mode bytes 2, 3 and 6 then make an empty
        // data set: 1001, 126, 1001.
        std::int32_t previous = 1001;
        for (std::size_t offset : {28u, 34u, 74u}) {
            std::uint8_t mode = in.take_u8();
            std::int32_t n = 0;
            switch (mode % 4) {
                case 0: {  // as the bytes come
                    // A short input leaves the rest of the field blank. The continue skips the
                    // digits below and keeps previous as it was.
                    auto bytes = in.take(5);
                    std::memcpy(label + offset, bytes.data(), bytes.size());
                    continue;
                }
                case 1:  // any CCHSS
                    // The ranges reach just past the valid ones (cylinder 77, head 2, sectors 0
                    // and 27), so bad positions turn up beside good ones. The braces fix the order
                    // of the three reads.
                    n = number_of({in.take_u8() % 78, in.take_u8() % 3, in.take_u8() % 28});
                    break;
                case 2:  // some sectors behind the field before
                    n = previous;
                    for (int steps = mode / 4 % 40; steps > 0; --steps)
                        n = step_forward(n, sector_size);
                    break;
                default:  // the sector before the field before
                    n = step_back(previous, sector_size);
                    // The top bit repeats the field before instead: 3 steps back, 131 does not.
                    if (mode & 0x80) n = previous;
                    break;
            }
            char digits[8];
            // The remainder keeps the text to five characters, the width of the field.
            std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(n % 100000));
            std::memcpy(label + offset, digits, 5);
            previous = n;
        }
        for (image_track& t : image.tracks) {
            if (t.cylinder != p.cylinder || t.head != p.head) continue;
            for (image_sector& s : t.sectors) {
                // The sector is found by its record number, not its index. The second half needs
                // at least 256 bytes of data.
                if (s.record != p.sector || s.data.size() < (p.half + 1) * 128u) continue;
                // The label is built in PC code and stored in EBCDIC.
                for (int i = 0; i < 128; ++i)
                    s.data[static_cast<std::size_t>(p.half * 128 + i)] = ank_to_ebcdic[label[i]];
            }
        }
    }
    // The only change to the caller's file, made after every early return.
    file = format->write(image, sector_storage::compact);
    return true;
}

const std::string& temp_dir() {
    static const std::string dir = [] {
        // Files are rewritten at every execution: a memory file system where there is one (on
        // a disk one the host waits for the data of every truncated file).
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/hostdisk-fuzz-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        check(mkdtemp(name.data()) != nullptr, "a temporary directory");
        return std::string(name.data());
    }();
    return dir;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    // Opened at its end, so that tellg gives the size before the read goes back to the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0).read(reinterpret_cast<char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The temporary stream closes at the end of this statement, so the file can be read once the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
