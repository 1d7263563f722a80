// SPDX-License-Identifier: MIT
// The virtual drive on any image file and any sequence of mode sets, reads, writes and
// flushes. Every write that succeeds must read back at once, and again after the drive has
// let go of the file and loaded it anew: what a run wrote is in the file, in place or in a
// copy written anew.
//
// Input: the script's length, the script (one operation and its operands after another), then
// the image file's bytes.
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "drive/floppy.h"
#include "host/drives.h"
#include "support.h"

namespace {

constexpr int drive = 2;  // C:
constexpr std::size_t largest_sector = 1024;

struct position {
    int cylinder, head, record;
};

// The drive's current mode set, as the script made it.
struct mode_set {
    std::uint8_t mode = 0;
    std::uint8_t sectors_per_track = 0;
};

using sector_key = std::tuple<std::uint8_t, int, int, int>;  // mode, C, H, R

void step(const mode_set& m, position& p) {
    if (++p.record > m.sectors_per_track) {
        p.record = 1;
        if (++p.head >= 2) {
            p.head = 0;
            ++p.cylinder;
        }
    }
}

std::size_t sector_size_of(std::uint8_t mode) {
    return mode == 0x80 ? 128 : std::size_t{128} << mode;
}

const std::string& image_path() {
    static const std::string path = [] {
        std::string p = fuzz::temp_dir() + "/c.img";
        drives_of_run().paths[2] = p;
        return p;
    }();
    return path;
}

struct script_run {
    fuzz::input script;
    mode_set m;
    std::map<sector_key, std::vector<std::uint8_t>> written;

    position take_position() {
        int cylinder = script.take_u8() % 80;
        int head = script.take_u8() % 3;
        return {cylinder, head, script.take_u8()};
    }

    void read() {
        position p = take_position();
        int count = script.take_u8() % 4 + 1;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count) * largest_sector);
        floppy_read(fuzz::drives(), drive, static_cast<std::uint16_t>(p.cylinder),
                    static_cast<std::uint8_t>(p.head), static_cast<std::uint8_t>(p.record),
                    static_cast<std::uint16_t>(count), buffer.data());
    }

    void write(std::uint8_t seed) {
        position p = take_position();
        int count = script.take_u8() % 4 + 1;
        bool uniform = (seed & 1) != 0;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(count) * largest_sector);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(uniform ? seed : seed + i * 13);
        std::uint16_t status =
            floppy_write(fuzz::drives(), drive, static_cast<std::uint16_t>(p.cylinder),
                         static_cast<std::uint8_t>(p.head), static_cast<std::uint8_t>(p.record),
                         static_cast<std::uint16_t>(count), data.data());
        if (status != 0) return;
        std::size_t size = sector_size_of(m.mode);
        std::vector<std::uint8_t> back(data.size());
        fuzz::check(
            floppy_read(fuzz::drives(), drive, static_cast<std::uint16_t>(p.cylinder),
                        static_cast<std::uint8_t>(p.head), static_cast<std::uint8_t>(p.record),
                        static_cast<std::uint16_t>(count), back.data()) == 0,
            "what was written reads back");
        fuzz::check(std::equal(data.begin(), data.begin() + count * size, back.begin()),
                    "what was written reads back unchanged");
        for (int i = 0; i < count; ++i) {
            auto at = data.begin() + static_cast<std::ptrdiff_t>(i * size);
            written[{m.mode, p.cylinder, p.head, p.record}] = {
                at, at + static_cast<std::ptrdiff_t>(size)};
            step(m, p);
        }
    }

    void run() {
        std::uint8_t seed = 0;
        while (script.size > 0) {
            switch (script.take_u8() % 4) {
                case 0: {
                    static constexpr std::uint8_t modes[] = {0x80, 1, 2, 3, 0, 4, 0x81, 0xFF};
                    std::uint8_t mode = modes[script.take_u8() % 8];
                    std::uint8_t spt = script.take_u8();
                    if (floppy_set_mode(fuzz::drives(), drive, mode, spt) == 0) m = {mode, spt};
                    break;
                }
                case 1:
                    read();
                    break;
                case 2:
                    write(++seed);
                    break;
                default:
                    floppy_flush(fuzz::drives(), drive);
                    break;
            }
        }
    }

    // The drive lets go of the file and loads it again: every sector written holds its data.
    void check_file() {
        floppy_release_all(fuzz::drives());
        for (const auto& [key, data] : written) {
            auto [mode, cylinder, head, record] = key;
            fuzz::check(floppy_set_mode(fuzz::drives(), drive, mode, 26) == 0,
                        "the written image loads again");
            std::vector<std::uint8_t> back(largest_sector);
            fuzz::check(floppy_read(fuzz::drives(), drive, static_cast<std::uint16_t>(cylinder),
                                    static_cast<std::uint8_t>(head),
                                    static_cast<std::uint8_t>(record), 1, back.data()) == 0,
                        "a written sector reads from the file");
            fuzz::check(std::equal(data.begin(), data.end(), back.begin()),
                        "a written sector holds its data in the file");
        }
        floppy_release_all(fuzz::drives());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in{data, size};
    auto script = in.take(in.take_u8());
    auto image = in.rest();
    floppy_release_all(fuzz::drives());
    std::ofstream(image_path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    script_run run{{script.data(), script.size()}, {}, {}};
    run.run();
    run.check_file();
    return 0;
}
