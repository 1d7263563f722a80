// SPDX-License-Identifier: MIT
// HFE version 1, the bit-stream file of the HxC floppy emulator and of FlashFloppy (Gotek drive
// emulators), read by MAME's floptool and Greaseweazle.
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
//
// The file holds no sector's bytes as such: its table keeps the data decoded from the cells
// (sector_table::decoded), and a sector's record_offset is the cell (of its head's stream) where
// its data field's mark byte begins. A write in place encodes that field anew at the same cells
// and writes the bytes of the file they lie in; the track keeps its length, gaps and every other
// field as they were. Bit cells hold what a sector can have: deleted-data marks (F8), data
// errors (a CRC that fails) and IDs without a data field; what they cannot hold is a track
// longer than the revolution, or one bit rate beside another.
#include <algorithm>
#include <cstring>
#include <string>

#include "image/bit_cells.h"
#include "image/image_formats.h"

namespace {

constexpr std::string_view hfe_name = "hfe";
constexpr char signature[] = "HXCPICFE";
constexpr char signature_v3[] = "HXCHFEV3";
constexpr std::size_t block = 512;
constexpr std::size_t half_block = 256;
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

// Where byte `byte` of a head's stream lies in the file, for the cylinder's first byte.
std::size_t file_offset(std::size_t cylinder_offset, int head, std::size_t byte) {
    return cylinder_offset + byte / half_block * block +
           static_cast<std::size_t>(head) * half_block + byte % half_block;
}

// The header and the track list, as far as the file holds them: cylinders, heads, bit rate, the
// track list's place; false when they are not all there.
struct hfe_header {
    int cylinders = 0;
    int heads = 1;
    std::uint16_t bit_rate = 0;
    std::size_t list = 0;  // in bytes
};

bool read_header(image_bytes file, hfe_header& h) {
    std::uint16_t list_block = 0;
    if (file.size() < block || !get_u16le(file, 12, h.bit_rate) || !get_u16le(file, 18, list_block))
        return false;
    h.cylinders = file[9];
    h.heads = std::clamp<int>(file[10], 1, 2);
    h.list = std::size_t{list_block} * block;
    return image_range_fits(file, h.list, 4 * static_cast<std::size_t>(h.cylinders));
}

// A track's first byte in the file and the bytes of each head's stream, from the track list.
void list_entry(image_bytes list, int cylinder, std::size_t& offset, std::size_t& side_bytes) {
    std::uint16_t first = 0, length = 0;
    get_u16le(list, 4 * static_cast<std::size_t>(cylinder), first);
    get_u16le(list, 4 * static_cast<std::size_t>(cylinder) + 2, length);
    offset = std::size_t{first} * block;
    side_bytes = length / 2;
}

probe_result hfe_probe(image_bytes file) {
    const bool v1 = file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0;
    const bool v3 = file.size() >= 8 && std::memcmp(file.data(), signature_v3, 8) == 0;
    if (!v1 && !v3) return probe_result::not_this;
    // A D88 whose disk name is the signature: its reserved bytes (17 to 25) are zeros, which
    // would put the track list into the header itself.
    std::uint16_t list_block = 0;
    if (get_u16le(file, 18, list_block) && list_block == 0) return probe_result::not_this;
    hfe_header h;
    if (v3 || file.size() < 9 || file[8] != 0 || !read_header(file, h))
        return probe_result::damaged;
    return probe_result::this_format;
}

void index_side(image_bytes file, sector_table& table, int cylinder, int head, std::size_t offset,
                std::size_t side_bytes, std::uint16_t bit_rate) {
    std::vector<std::uint8_t> cells(side_bytes * 8);
    for (std::size_t byte = 0; byte < side_bytes; ++byte) {
        std::uint8_t b = file[file_offset(offset, head, byte)];
        for (int bit = 0; bit < 8; ++bit)
            cells[byte * 8 + static_cast<std::size_t>(bit)] =
                static_cast<std::uint8_t>((b >> bit) & 1);
    }
    recording mode = recording::mfm;
    std::size_t phase = 0;
    std::vector<image_sector> sectors = decode_ibm_track(cells, mode);
    if (sectors.empty()) {
        // FM: each cell stored twice as long; its own cells at one of the two phases.
        mode = recording::fm;
        std::vector<std::uint8_t> fm(cells.size() / 2);
        for (phase = 0; phase < 2 && sectors.empty(); ++phase) {
            fm.resize(cells.size() > phase ? (cells.size() - phase) / 2 : 0);
            for (std::size_t i = 0; i < fm.size(); ++i)
                fm[i] = static_cast<std::uint8_t>(cells[phase + 2 * i] | cells[phase + 2 * i + 1]);
            sectors = decode_ibm_track(fm, recording::fm);
        }
        --phase;
    }
    if (sectors.empty()) return;
    track_entry& t = table.tracks.emplace_back();
    t.cylinder = static_cast<std::uint8_t>(cylinder);
    t.head = static_cast<std::uint8_t>(head);
    t.data_rate = bit_rate;
    t.mode = mode;
    t.first = static_cast<std::uint32_t>(table.sectors.size());
    t.count = static_cast<std::uint32_t>(sectors.size());
    t.offset = static_cast<std::uint32_t>(offset);
    for (const image_sector& s : sectors) {
        sector_entry& e = table.sectors.emplace_back();
        e.cylinder = s.cylinder;
        e.head = s.head;
        e.record = s.record;
        e.size_code = s.size_code;
        e.mode = s.mode;
        e.has_data = s.has_data;
        e.deleted = s.deleted;
        e.data_error = s.data_error;
        e.record_offset = static_cast<std::uint32_t>(
            mode == recording::fm ? phase + 2 * s.record_offset : s.record_offset);
        e.data_offset = static_cast<std::uint32_t>(table.decoded.size());
        e.data_length = static_cast<std::uint32_t>(s.data.size());
        table.decoded.insert(table.decoded.end(), s.data.begin(), s.data.end());
    }
}

bool hfe_index(image_bytes file, sector_table& table) {
    hfe_header h;
    if (hfe_probe(file) != probe_result::this_format || !read_header(file, h) ||
        file.size() > UINT32_MAX)
        return false;
    table.data_in_table = true;
    // The header and the track list, for the writes in place.
    table.header = {hfe_name, {file.begin(), file.begin() + block}};
    image_bytes list = file.subspan(h.list, 4 * static_cast<std::size_t>(h.cylinders));
    table.header.bytes.insert(table.header.bytes.end(), list.begin(), list.end());
    for (int c = 0; c < h.cylinders; ++c) {
        std::size_t offset = 0, side_bytes = 0;
        list_entry(list, c, offset, side_bytes);
        const std::size_t blocks = (side_bytes + half_block - 1) / half_block;
        // The last block may end inside head 1's half.
        const std::size_t end = blocks == 0 ? offset : file_offset(offset, 1, side_bytes - 1) + 1;
        if (offset < block || end > file.size()) {
            for (int head = 0; head < h.heads; ++head)
                note_damage(table, {damage_kind::track_cut_off, offset, c, head, 0, 0});
            continue;
        }
        for (int head = 0; head < h.heads; ++head)
            index_side(file, table, c, head, offset, side_bytes, h.bit_rate);
    }
    return true;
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
    const std::size_t track_blocks = (side_bytes + half_block - 1) / half_block;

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
    put_u16le(out, 12, bit_rate);
    put_u16le(out, 14, image.rpm);
    out[16] = interface_generic_shugart;
    out[17] = 1;
    put_u16le(out, 18, 1);
    out[20] = 0xFF;  // write allowed
    out[21] = 0xFF;  // single step
    for (int head = 0; head < 2; ++head) {
        const image_track* t = track_at(image, 0, head);
        if (t != nullptr && mode_of(*t) != data_mode) {
            out[22 + 2 * static_cast<std::size_t>(head)] = 0x00;
            out[23 + 2 * static_cast<std::size_t>(head)] = encoding(mode_of(*t));
        }
    }
    for (int c = 0; c < cylinders; ++c) {
        const std::size_t first = out.size() / block;
        put_u16le(out, block + 4 * static_cast<std::size_t>(c), static_cast<std::uint16_t>(first));
        put_u16le(out, block + 4 * static_cast<std::size_t>(c) + 2,
                  static_cast<std::uint16_t>(2 * side_bytes));
        out.resize(out.size() + track_blocks * block, 0);
        for (int head = 0; head < 2; ++head) {
            std::vector<std::uint8_t> track = stored_cells(track_at(image, c, head), cells);
            for (std::size_t i = 0; i < track.size(); ++i) {
                if (!track[i]) continue;
                std::size_t at = file_offset(first * block, head, i / 8);
                out[at] = static_cast<std::uint8_t>(out[at] | (1u << (i % 8)));
            }
        }
    }
    return out;
}

// The track of the table that holds the sector.
const track_entry& track_of(const sector_table& table, const sector_entry& s) {
    auto index = static_cast<std::uint32_t>(&s - table.sectors.data());
    auto after =
        std::upper_bound(table.tracks.begin(), table.tracks.end(), index,
                         [](std::uint32_t i, const track_entry& t) { return i < t.first; });
    return *(after - 1);
}

// The cells that a write of the sector's data field changes, [first, end), in its head's
// stream: its mark, data and CRC, and on MFM the clock cell behind them (where the stream has it).
void field_cells(const sector_table& table, const track_entry& t, const sector_entry& s,
                 std::size_t& first, std::size_t& end) {
    const std::size_t per_cell = t.mode == recording::fm ? 2 : 1;
    first = s.record_offset;
    end = first + per_cell * 16 * (1 + std::size_t{s.data_length} + 2);
    std::size_t offset = 0, side_bytes = 0;
    list_entry(std::span(table.header.bytes).subspan(block), t.cylinder, offset, side_bytes);
    if (t.mode == recording::mfm && end < side_bytes * 8) ++end;
}

bool hfe_write_range(const sector_table& table, const sector_entry& s,
                     std::span<const std::uint8_t>, std::size_t& begin, std::size_t& end) {
    const track_entry& t = track_of(table, s);
    std::size_t first = 0, last = 0;
    field_cells(table, t, s, first, last);
    begin = file_offset(t.offset, t.head, first / 8);
    end = file_offset(t.offset, t.head, (last - 1) / 8) + 1;
    return true;
}

void hfe_write_in_place(std::span<std::uint8_t> file, sector_table& table, sector_entry& s,
                        std::span<const std::uint8_t> data) {
    const track_entry& t = track_of(table, s);
    std::copy(data.begin(), data.end(), table.decoded.begin() + s.data_offset);
    image_sector field;
    field.data.assign(data.begin(), data.end());
    std::vector<std::uint8_t> cells = encode_data_field(field, t.mode);
    std::size_t first = 0, end = 0;
    field_cells(table, t, s, first, end);
    auto set_cell = [&](std::size_t k, std::uint8_t cell) {
        std::uint8_t& byte = file[file_offset(t.offset, t.head, k / 8)];
        auto bit = static_cast<std::uint8_t>(1u << (k % 8));
        byte = static_cast<std::uint8_t>(cell ? byte | bit : byte & ~bit);
    };
    auto cell_at = [&](std::size_t k) {
        return static_cast<std::uint8_t>((file[file_offset(t.offset, t.head, k / 8)] >> (k % 8)) &
                                         1);
    };
    const bool fm = t.mode == recording::fm;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (fm) {
            set_cell(first + 2 * i, 0);
            set_cell(first + 2 * i + 1, cells[i]);
        } else {
            set_cell(first + i, cells[i]);
        }
    }
    // The clock cell of the first bit behind the CRC: 1 only between two 0 data bits.
    const std::size_t behind = first + cells.size();
    if (!fm && behind < end && behind + 1 < end + 1)
        set_cell(behind, cells.back() == 0 && cell_at(behind + 1) == 0 ? 1 : 0);
    s.deleted = false;
    s.data_error = false;
}

// What of the diskette bit cells at one bit rate and rotation cannot hold: a track longer than a
// revolution, a track at another rate, two recordings in one track, a sector whose data is not
// of its size code, a head other than 0 and 1, two tracks at one place.
std::string hfe_cannot_hold(const disk_image& image) {
    auto track_text = [](const image_track& t) {
        return "track " + std::to_string(t.cylinder) + " head " + std::to_string(t.head);
    };
    if (image.tracks.empty()) return "";
    const std::uint16_t bit_rate = image.tracks.front().data_rate;
    const std::size_t cells = std::size_t{2} * bit_rate * 1000 * 60 / image.rpm;
    for (const image_track& t : image.tracks) {
        if (t.sectors.empty()) continue;
        if (t.head > 1) return track_text(t) + " has a head that an HFE file does not have";
        for (const image_track& u : image.tracks)
            if (&u != &t && !u.sectors.empty() && u.cylinder == t.cylinder && u.head == t.head)
                return track_text(t) + " is there twice, which an HFE file cannot hold";
        if (t.data_rate != bit_rate)
            return track_text(t) + " is recorded at " + std::to_string(t.data_rate) +
                   " kbit/s beside tracks at " + std::to_string(bit_rate) +
                   ": an HFE file has one bit rate";
        const recording mode = mode_of(t);
        for (const image_sector& s : t.sectors) {
            char position[16];
            std::snprintf(position, sizeof position, "%02d%d%02d", t.cylinder, t.head, s.record);
            if (s.mode != mode)
                return "sector " + std::string(position) + " is recorded otherwise than " +
                       track_text(t) + "'s first sector, which bit cells of one track cannot hold";
            if (!s.data.empty() && s.data.size() != sector_bytes(s.size_code))
                return "sector " + std::string(position) + " holds " +
                       std::to_string(s.data.size()) + " bytes, not the " +
                       std::to_string(sector_bytes(s.size_code)) +
                       " of its size code, which its data field in bit cells cannot hold";
        }
        const std::size_t room = (mode == recording::fm ? cells / 2 : cells) / 16;
        if (ibm_track_bytes(t) > room)
            return track_text(t) + " takes " + std::to_string(ibm_track_bytes(t)) +
                   " bytes of the track, more than the " + std::to_string(room) +
                   " of one revolution at " + std::to_string(image.rpm) + " rpm";
    }
    return "";
}

constexpr std::string_view damaged =
    "the file is an HFE image that cannot be read: its header or its track list is cut short, "
    "or it is of another revision than 0 or of version 3 (the drive is not ready)";

}  // namespace

extern const image_format hfe_container = {
    .name = hfe_name,
    .extensions = ".hfe",
    .probe = hfe_probe,
    .index = hfe_index,
    .write = hfe_write,
    .write_range = hfe_write_range,
    .write_in_place = hfe_write_in_place,
    .outline = nullptr,
    .index_track = nullptr,
    .damaged_text = damaged,
    .not_this_text = nullptr,
    .cannot_hold = hfe_cannot_hold,
};
