/*
 * Supplies the fuzz targets with input pieces, temporary files and the checks for image formats.
 * check_image_format reads a file into a model, sends the model through writing and reading in
 * both storage modes, and then tries in-place patches on a few sectors. Each stage compares files
 * or whole models and reports through check, which ends the process, so later steps can rely on
 * earlier ones. The console buffers and the temporary directory's name are static and last for the
 * whole process.
 */
#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/console.h"

namespace fuzz {

std::uint8_t input::take_u8() {
    if (size == 0) return 0;
    --size;
    return *data++;
}

// The low byte comes first: 34 12 gives 0x1234. It is read in a statement of its own so that the
// order of the two reads is fixed. With one byte left the high half is 0.
std::uint16_t input::take_u16() {
    std::uint16_t low = take_u8();
    return static_cast<std::uint16_t>(low | take_u8() << 8);
}

// Returns a view into the fuzzer's own bytes, not a copy, so it is valid only as long as they are.
// The count is cut first, which keeps the pointer and the remaining size in step.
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
    // Static because their addresses are handed to console_capture and must stay valid after this
    // function returns.
    static std::string standard_error, standard_output;
    standard_error.clear();
    standard_output.clear();
    console_capture(&standard_error, &standard_output);
}

namespace {

// Compares field by field; a field added to image_sector must be added here too, or the round trip
// and patch checks will not notice when it changes.
bool same_sector(const image_sector& a, const image_sector& b) {
    return a.cylinder == b.cylinder && a.head == b.head && a.record == b.record &&
           a.size_code == b.size_code && a.mode == b.mode && a.has_data == b.has_data &&
           a.deleted == b.deleted && a.data_error == b.data_error && a.data == b.data &&
           a.record_offset == b.record_offset && a.stored_compressed == b.stored_compressed;
}

bool same_track(const image_track& a, const image_track& b) {
    return a.cylinder == b.cylinder && a.head == b.head && a.data_rate == b.data_rate &&
           a.mode == b.mode &&
           std::equal(a.sectors.begin(), a.sectors.end(), b.sectors.begin(), b.sectors.end(),
                      same_sector);
}

// What the drive writes in place: a sector with data of the size its ID announces.
bool writable_in_place(const image_sector& s) {
    return s.has_data && s.data.size() == sector_bytes(s.size_code) && !s.data.empty();
}

// Gives either one repeated value or bytes that step by 7 and wrap at 256: seed 250 gives 250, 1,
// 8. A format that stores sectors of a single value in a shorter form thus meets both kinds.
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
    check(recognise_image(first) == &format, "a written image is taken for its own format");
    disk_image again;
    check(format.read(first, again), "a written image reads");
    // Damage in the first model may persist or vanish in the written file; only new damage is a
    // failure.
    check(image.damaged || !again.damaged, "an undamaged image writes as an undamaged file");
    check(format.write(again, storage) == first, "writing what was read back gives the same file");
}

// Writes the sector in place as the drive does and reads the file again.
void check_patch(const image_format& format, std::span<const std::uint8_t> file,
                 const disk_image& image, std::size_t track, std::size_t sector, bool uniform) {
    const image_sector& s = image.tracks[track].sectors[sector];
    // The seed depends on the position and is cut to one byte: track 9, sector 5 gives 284, stored
    // as 28.
    std::vector<std::uint8_t> data =
        new_sector_data(s.data.size(), static_cast<std::uint8_t>(track * 31 + sector), uniform);
    std::vector<file_patch> patches;
    if (!format.patch(s, data, patches)) return;  // the file is written anew instead
    std::vector<std::uint8_t> patched(file.begin(), file.end());
    for (const file_patch& p : patches) {
        // Must precede the copy, which overwrites existing bytes and cannot lengthen the file.
        check(image_range_fits(patched, p.offset, p.bytes.size()), "a patch stays inside the file");
        std::copy(p.bytes.begin(), p.bytes.end(), patched.begin() + p.offset);
    }
    // Everything but the new data and the two cleared marks is kept from the old model, including
    // record_offset and stored_compressed. A patch that moved a record or changed its way of
    // storage would therefore fail.
    disk_image expected = image;
    image_sector& e = expected.tracks[track].sectors[sector];
    e.data = data;
    e.deleted = false;
    e.data_error = false;
    disk_image again;
    check(format.read(patched, again), "a patched image reads");
    check(same_image(again, expected), "a patched image holds the new data and nothing else new");
}

}  // namespace

bool same_image(const disk_image& a, const disk_image& b) {
    return a.write_protected == b.write_protected && a.damaged == b.damaged && a.label == b.label &&
           a.d88_media == b.d88_media && a.imd_header == b.imd_header &&
           std::equal(a.tracks.begin(), a.tracks.end(), b.tracks.begin(), b.tracks.end(),
                      same_track);
}

void check_image_format(const image_format& format, std::span<const std::uint8_t> file) {
    probe_result probe = format.probe(file);
    const image_format* recognised = recognise_image(file);
    disk_image image;
    if (!format.read(file, image)) {
        // A file the format cannot read may be any garbage, but then recognise_image must not have
        // claimed it for this format.
        check(recognised != &format, "a recognised image reads");
        return;
    }
    // Recognition implies a definite probe, but not the other way round: a readable file may be
    // recognised as another format.
    check(probe == probe_result::this_format || recognised != &format, "the probe agrees");
    check_round_trip(format, image, sector_storage::full, recognised == &format);
    check_round_trip(format, image, sector_storage::compact, recognised == &format);
    // The drive writes in place only into an image that it recognised and read whole.
    if (recognised != &format || image.damaged) return;
    // At most four sectors are tried per file, to bound the work. The first and third get varying
    // bytes, the second and fourth a single value; a sector whose patch is declined counts as
    // well.
    int patched = 0;
    for (std::size_t t = 0; t < image.tracks.size() && patched < 4; ++t)
        for (std::size_t i = 0; i < image.tracks[t].sectors.size() && patched < 4; ++i) {
            if (!writable_in_place(image.tracks[t].sectors[i])) continue;
            check_patch(format, file, image, t, i, patched % 2 == 1);
            ++patched;
        }
}

const std::string& temp_dir() {
    static const std::string dir = [] {
        // Files are rewritten at every execution: a memory file system where there is one (on
        // a disk one the host waits for the data of every truncated file).
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/hostdisk-fuzz-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // ends in a null byte.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        check(mkdtemp(name.data()) != nullptr, "a temporary directory");
        return std::string(name.data());
    }();
    return dir;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    // Opened at its end so that tellg gives the length; seekg then goes back to the start. The
    // file must exist.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0).read(reinterpret_cast<char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the caller goes on. Truncating keeps no tail of a longer old file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
