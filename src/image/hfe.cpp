// SPDX-License-Identifier: MIT
// HFE version 1, the bit-stream file of the HxC floppy emulator and of FlashFloppy.
//
//   0      "HXCPICFE", revision 0, cylinders, sides, track encoding (0 IBM MFM, 2 IBM FM),
//          bit rate (kbit/s, 16 bits), rpm (16 bits), interface mode, 1, track list block
//          (16 bits, 512-byte blocks), write allowed FFh, single step FFh, then for cylinder 0
//          head 0 and head 1 an alternate encoding (00h: the next byte gives it; FFh none);
//          FFh to 512
//   512    the track list: per cylinder its first block (16 bits) and its bytes (16 bits,
//          both sides)
//   then   per cylinder blocks of 512 bytes: 256 of head 0, 256 of head 1
//
// Cells are stored from bit 0 of each byte on, at twice the bit rate: one cell lasts
// 500 / bit rate microseconds; an FM track has each of its cells twice as long, so each is
// stored as a 0 and itself (an 8-inch FM track at 250 kbit/s and an MFM one at 500 share the
// bit rate 500).
#include <algorithm>
#include <cstring>

#include "image/bit_cells.h"
#include "image/image_formats.h"

namespace {

constexpr char signature[] = "HXCPICFE";
constexpr std::size_t block = 512;
constexpr std::uint8_t encoding_mfm = 0x00, encoding_fm = 0x02;
constexpr std::uint8_t interface_generic_shugart = 0x07;

const image_track* track_at(const disk_image& image, int cylinder, int head) {
    for (const image_track& t : image.tracks)
        if (t.cylinder == cylinder && t.head == head) return &t;
    return nullptr;
}

recording mode_of(const image_track& t) {
    return t.sectors.empty() ? t.mode : t.sectors.front().mode;
}

// The stored cells of a track (or of a blank FM track where the image has none).
std::vector<std::uint8_t> stored_cells(const image_track* track, std::size_t cells) {
    image_track blank;
    blank.mode = recording::fm;
    const image_track& t = track != nullptr ? *track : blank;
    if (mode_of(t) == recording::mfm) return encode_ibm_track(t, cells);
    std::vector<std::uint8_t> fm = encode_ibm_track(t, cells / 2);
    std::vector<std::uint8_t> doubled(cells, 0);
    for (std::size_t i = 0; i < fm.size(); ++i) doubled[2 * i + 1] = fm[i];
    return doubled;
}

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

probe_result hfe_probe(image_bytes file) {
    if (file.size() < block || std::memcmp(file.data(), signature, 8) != 0)
        return probe_result::not_this;
    return file[8] == 0 ? probe_result::this_format : probe_result::damaged;
}

std::vector<std::uint8_t> hfe_write(const disk_image& image, sector_storage) {
    int cylinders = 0, heads = 1;
    for (const image_track& t : image.tracks) {
        cylinders = std::max(cylinders, t.cylinder + 1);
        heads = std::max(heads, t.head + 1);
    }
    const std::uint16_t bit_rate = image.tracks.empty() ? 500 : image.tracks.front().data_rate;
    const std::size_t cells = std::size_t{2} * bit_rate * 1000 * 60 / image.rpm;
    const std::size_t side_bytes = (cells + 7) / 8;
    const std::size_t track_blocks = (2 * side_bytes + block - 1) / block;

    std::vector<std::uint8_t> out(2 * block, 0xFF);
    std::memcpy(out.data(), signature, 8);
    out[8] = 0;
    out[9] = static_cast<std::uint8_t>(cylinders);
    out[10] = static_cast<std::uint8_t>(heads);
    // The encoding of the data tracks, and cylinder 0's own where it differs (2D's FM head 0).
    const image_track* data_track = track_at(image, cylinders > 1 ? 1 : 0, 0);
    const recording data_mode = data_track != nullptr ? mode_of(*data_track) : recording::mfm;
    auto encoding = [](recording m) { return m == recording::fm ? encoding_fm : encoding_mfm; };
    out[11] = encoding(data_mode);
    put_u16(out, 12, bit_rate);
    put_u16(out, 14, image.rpm);
    out[16] = interface_generic_shugart;
    out[17] = 1;
    put_u16(out, 18, 1);
    out[20] = 0xFF;  // write allowed
    out[21] = 0xFF;  // single step
    for (int head = 0; head < 2; ++head) {
        const image_track* t = track_at(image, 0, head);
        if (t != nullptr && mode_of(*t) != data_mode) {
            out[22 + 2 * head] = 0x00;
            out[23 + 2 * head] = encoding(mode_of(*t));
        }
    }
    for (int c = 0; c < cylinders; ++c) {
        const std::size_t first = out.size() / block;
        put_u16(out, block + 4 * static_cast<std::size_t>(c), static_cast<std::uint16_t>(first));
        put_u16(out, block + 4 * static_cast<std::size_t>(c) + 2,
                static_cast<std::uint16_t>(2 * side_bytes));
        out.resize(out.size() + track_blocks * block, 0);
        for (int head = 0; head < 2; ++head) {
            std::vector<std::uint8_t> track = stored_cells(track_at(image, c, head), cells);
            for (std::size_t i = 0; i < track.size(); ++i) {
                if (!track[i]) continue;
                std::size_t byte = i / 8, in_block = byte % 256, chunk = byte / 256;
                std::size_t at =
                    first * block + chunk * block + static_cast<std::size_t>(head) * 256 + in_block;
                out[at] = static_cast<std::uint8_t>(out[at] | (1u << (i % 8)));
            }
        }
    }
    return out;
}

bool hfe_read(image_bytes file, disk_image& image) {
    if (hfe_probe(file) != probe_result::this_format) return false;
    const int cylinders = file[9], heads = std::clamp<int>(file[10], 1, 2);
    std::uint16_t bit_rate = 0, rpm = 0, list = 0;
    get_u16le(file, 12, bit_rate);
    get_u16le(file, 14, rpm);
    get_u16le(file, 18, list);
    image = disk_image{};
    if (rpm != 0) image.rpm = rpm;
    for (int c = 0; c < cylinders; ++c) {
        std::uint16_t first = 0, length = 0;
        if (!get_u16le(file, list * block + 4 * static_cast<std::size_t>(c), first) ||
            !get_u16le(file, list * block + 4 * static_cast<std::size_t>(c) + 2, length))
            return false;
        const std::size_t side_bytes = length / 2;
        for (int head = 0; head < heads; ++head) {
            std::vector<std::uint8_t> cells;
            cells.reserve(side_bytes * 8);
            for (std::size_t byte = 0; byte < side_bytes; ++byte) {
                std::size_t at = std::size_t{first} * block + byte / 256 * block +
                                 static_cast<std::size_t>(head) * 256 + byte % 256;
                if (at >= file.size()) return false;
                for (int bit = 0; bit < 8; ++bit)
                    cells.push_back(static_cast<std::uint8_t>((file[at] >> bit) & 1));
            }
            image_track track;
            track.cylinder = static_cast<std::uint8_t>(c);
            track.head = static_cast<std::uint8_t>(head);
            track.data_rate = bit_rate;
            track.sectors = decode_ibm_track(cells, recording::mfm);
            track.mode = recording::mfm;
            if (track.sectors.empty()) {
                // FM: each cell stored twice as long; its own cells at one of the two phases.
                for (std::size_t phase = 0; phase < 2 && track.sectors.empty(); ++phase) {
                    std::vector<std::uint8_t> fm;
                    fm.reserve(cells.size() / 2);
                    for (std::size_t i = phase; i + 1 < cells.size(); i += 2)
                        fm.push_back(static_cast<std::uint8_t>(cells[i] | cells[i + 1]));
                    track.sectors = decode_ibm_track(fm, recording::fm);
                }
                track.mode = recording::fm;
            }
            if (!track.sectors.empty()) image.tracks.push_back(std::move(track));
        }
    }
    return true;
}
