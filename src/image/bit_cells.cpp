// SPDX-License-Identifier: MIT
#include "image/bit_cells.h"

#include <algorithm>

namespace {

// Turns the sectors of an FM or MFM track into bit cells and finds them again in such cells. Each
// cell is one vector element, and clock and data cells alternate, so a byte takes 16 cells. The
// encoders share cell_writer, which adds the clocks, marks and checksums; the decoder slides a
// 16-cell window along the track until it meets the pattern of a mark. Both sides run ibm_crc over
// the mark and then the field, so a change to the marks or their clocks must be made for both.
constexpr std::uint8_t fm_mark_clock = 0xC7;
constexpr std::uint8_t fm_index_clock = 0xD7;
constexpr std::uint8_t id_mark = 0xFE, data_mark = 0xFB, deleted_mark = 0xF8, index_mark = 0xFC;

struct cell_writer {
    recording mode;
    std::vector<std::uint8_t> cells;
    // Carried from byte to byte, because the first clock cell of an MFM byte depends on the last
    // data bit of the byte before.
    std::uint8_t last_data = 0;  // the last data cell (MFM)

    void cell(std::uint8_t c) { cells.push_back(c); }
    // A byte with its clock: FM the given clock bits; MFM the rule, less the cells of
    // missing_clock (a bit set there leaves that bit's clock cell 0).
    void byte(std::uint8_t data, std::uint8_t fm_clock = 0xFF, std::uint8_t missing_clock = 0) {
        for (int i = 7; i >= 0; --i) {
            auto bit = static_cast<std::uint8_t>((data >> i) & 1);
            if (mode == recording::fm) {
                cell(static_cast<std::uint8_t>((fm_clock >> i) & 1));
            } else {
                // An MFM clock is 1 only between two 0 data bits. In A1 (10100001) bit 2 is such a
                // 0 after a 0, so missing_clock 04 takes out a clock that ordinary data would
                // have; that is what tells a sync from a data byte A1.
                bool clock = last_data == 0 && bit == 0 && !((missing_clock >> i) & 1);
                cell(clock ? 1 : 0);
            }
            cell(bit);
            last_data = bit;
        }
    }
    void bytes(std::uint8_t value, int count) {
        for (int i = 0; i < count; ++i) byte(value);
    }
    std::uint8_t gap_byte() const { return mode == recording::fm ? 0xFF : 0x4E; }
    // The sync and mark that begin a field; returns the CRC over them.
    std::uint16_t mark(std::uint8_t value) {
        if (mode == recording::fm) {
            bytes(0x00, 6);
            byte(value, value == index_mark ? fm_index_clock : fm_mark_clock);
            // The zeros before the mark stay out of the CRC; in MFM the three sync bytes count.
            return ibm_crc(std::span<const std::uint8_t>(&value, 1));
        }
        bytes(0x00, 12);
        std::uint8_t sync = value == index_mark ? 0xC2 : 0xA1;
        for (int i = 0; i < 3; ++i) byte(sync, 0xFF, sync == 0xA1 ? 0x04 : 0x08);
        byte(value);
        const std::uint8_t marks[] = {sync, sync, sync, value};
        return ibm_crc(marks);
    }
    // Takes the CRC begun by mark and carries it on over the data, then writes it high byte first.
    // Inverting it for bad_crc guarantees a mismatch, so a sector read with a data error is
    // written with one again.
    void field(std::span<const std::uint8_t> data, std::uint16_t crc, bool bad_crc = false) {
        for (std::uint8_t b : data) byte(b);
        crc = ibm_crc(data, crc);
        if (bad_crc) crc = static_cast<std::uint16_t>(~crc);
        byte(static_cast<std::uint8_t>(crc >> 8));
        byte(static_cast<std::uint8_t>(crc & 0xFF));
    }
};

// The 16 cells of a byte with its clock, as a number (first cell in the high bit).
std::uint16_t pattern(recording mode, std::uint8_t data, std::uint8_t fm_clock,
                      std::uint8_t missing_clock, std::uint8_t previous_bit) {
    cell_writer w{mode, {}, previous_bit};
    w.byte(data, fm_clock, missing_clock);
    std::uint16_t p = 0;
    for (std::uint8_t c : w.cells) p = static_cast<std::uint16_t>(p << 1 | c);
    return p;
}

// The data bits of 16 cells from `at` (the data cells are the odd ones).
std::uint8_t data_byte(std::span<const std::uint8_t> cells, std::size_t at) {
    // The caller must make sure that 16 cells follow at.
    std::uint8_t b = 0;
    for (int i = 0; i < 8; ++i) b = static_cast<std::uint8_t>(b << 1 | cells[at + 2 * i + 1]);
    return b;
}

}  // namespace

int ibm_gap_3(recording mode, std::uint8_t size_code) {
    static constexpr int fm[] = {27, 42, 58, 138};
    static constexpr int mfm[] = {27, 54, 84, 116};
    // Size codes above 3 share the last entry: code 5 gives 138 in FM and 116 in MFM.
    const std::size_t k = size_code < 3 ? size_code : 3;
    return mode == recording::fm ? fm[k] : mfm[k];
}

// Works from the high bit down. Passing an earlier result as crc continues it, so a mark and its
// field can be summed in two calls.
std::uint16_t ibm_crc(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (std::uint8_t b : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (b << 8));
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Must add up the same parts that encode_ibm_track writes, without its final filler; times 16 it
// is the number of cells needed. An FM sector of 128 bytes with size code 0 takes 7 + 6 + 11 + 137
// + 27 = 188 bytes, after 73 bytes of track start.
std::size_t ibm_track_bytes(const image_track& track) {
    // The first sector sets the recording for the whole track; the track's own mode counts only
    // when there are no sectors.
    recording mode = track.sectors.empty() ? track.mode : track.sectors.front().mode;
    const bool fm = mode == recording::fm;
    std::size_t bytes = fm ? 40 + 6 + 1 + 26 : 80 + 12 + 4 + 50;
    for (const image_sector& s : track.sectors) {
        bytes += (fm ? 6 + 1 : 12 + 4) + 4 + 2 + (fm ? 11 : 22);
        if (s.has_data) bytes += (fm ? 6 + 1 : 12 + 4) + s.data.size() + 2;
        bytes += static_cast<std::size_t>(ibm_gap_3(mode, s.size_code));
    }
    return bytes;
}

// Begins at the mark byte, where decode_ibm_track sets record_offset. The MFM syncs are not
// written, yet the CRC still covers them.
std::vector<std::uint8_t> encode_data_field(const image_sector& sector, recording mode) {
    // MFM: the last data bit of the sync A1 is 1.
    cell_writer w{mode, {}, 1};
    const std::uint8_t mark = sector.deleted ? deleted_mark : data_mark;
    std::uint16_t crc = 0;
    if (mode == recording::fm) {
        w.byte(mark, fm_mark_clock);
        crc = ibm_crc(std::span<const std::uint8_t>(&mark, 1));
    } else {
        w.byte(mark);
        const std::uint8_t marks[] = {0xA1, 0xA1, 0xA1, mark};
        crc = ibm_crc(marks);
    }
    w.field(sector.data, crc, sector.data_error);
    return w.cells;
}

std::vector<std::uint8_t> encode_ibm_track(const image_track& track, std::size_t cells) {
    recording mode = track.sectors.empty() ? track.mode : track.sectors.front().mode;
    cell_writer w{mode, {}, 0};
    // The filler goes in whole bytes and can overshoot by up to 15 cells; the spare room avoids a
    // reallocation for that.
    w.cells.reserve(cells + 64);
    const bool fm = mode == recording::fm;
    w.bytes(w.gap_byte(), fm ? 40 : 80);
    w.mark(index_mark);
    w.bytes(w.gap_byte(), fm ? 26 : 50);
    for (const image_sector& s : track.sectors) {
        std::uint16_t crc = w.mark(id_mark);
        const std::uint8_t id[] = {s.cylinder, s.head, s.record, s.size_code};
        w.field(id, crc);
        w.bytes(w.gap_byte(), fm ? 11 : 22);
        if (s.has_data) {
            crc = w.mark(s.deleted ? deleted_mark : data_mark);
            w.field(s.data, crc, s.data_error);
        }
        w.bytes(w.gap_byte(), ibm_gap_3(mode, s.size_code));
    }
    while (w.cells.size() < cells) w.byte(w.gap_byte());
    // Cuts the overshoot: for 50010 cells the filler stops at 50016 and 6 go. A layout longer than
    // cells loses its end here too.
    w.cells.resize(cells);
    return w.cells;
}

std::vector<image_sector> decode_ibm_track(std::span<const std::uint8_t> cells, recording mode) {
    // The cells that begin a mark: FM the mark byte with its clock; MFM the sync A1 without
    // its clock cell (the three A1 in a row, then the mark).
    const bool fm = mode == recording::fm;
    const std::uint16_t fm_patterns[] = {pattern(mode, id_mark, fm_mark_clock, 0, 0),
                                         pattern(mode, data_mark, fm_mark_clock, 0, 0),
                                         pattern(mode, deleted_mark, fm_mark_clock, 0, 0)};
    const std::uint16_t sync = pattern(mode, 0xA1, 0xFF, 0x04, 1);  // 4489h
    std::vector<image_sector> sectors;
    // Points into sectors, which may move its elements when it grows; it stays valid because each
    // push_back is followed at once by a new assignment.
    image_sector* open_id = nullptr;  // an ID whose data field has not been met
    std::size_t id_end = 0;
    std::uint16_t window = 0;
    auto read_bytes = [&](std::size_t at, std::size_t count, std::vector<std::uint8_t>& out) {
        // The track is not read round its end: a field that runs past the last cell counts as
        // unreadable.
        if (at + 16 * count > cells.size()) return false;
        out.resize(count);
        for (std::size_t k = 0; k < count; ++k) out[k] = data_byte(cells, at + 16 * k);
        return true;
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Moves on by one cell at a time, so a mark is found at any alignment.
        window = static_cast<std::uint16_t>(window << 1 | (cells[i] & 1));
        if (i < 15) continue;
        std::size_t after = i + 1;  // the first cell behind the 16 just read
        std::size_t mark_at = after - 16;
        std::uint8_t mark = 0;
        std::vector<std::uint8_t> marks;
        if (fm) {
            if (window == fm_patterns[0])
                mark = id_mark;
            else if (window == fm_patterns[1])
                mark = data_mark;
            else if (window == fm_patterns[2])
                mark = deleted_mark;
            else
                continue;
            marks = {mark};
        } else {
            // Three syncs take 48 cells, so the third cannot end before index 47; this also keeps
            // the look back below from going under 0.
            if (window != sync || i < 47) continue;
            // Three syncs in a row, then the mark byte.
            bool three = true;
            for (int k = 1; k < 3 && three; ++k) {
                std::uint16_t earlier = 0;
                for (std::size_t j = i + 1 - 16 * static_cast<std::size_t>(k) - 16;
                     j < i + 1 - 16 * static_cast<std::size_t>(k); ++j)
                    earlier = static_cast<std::uint16_t>(earlier << 1 | cells[j]);
                three = earlier == sync;
            }
            if (!three || !read_bytes(after, 1, bytes)) continue;
            mark = bytes[0];
            if (mark != id_mark && mark != data_mark && mark != deleted_mark) continue;
            marks = {0xA1, 0xA1, 0xA1, mark};
            // In MFM the window ended on the last sync, so the mark byte starts here and its field
            // 16 cells later.
            mark_at = after;
            after += 16;
        }
        const std::uint16_t crc = ibm_crc(marks);
        if (mark == id_mark) {
            if (!read_bytes(after, 6, bytes)) break;
            std::uint16_t stored = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
            // An ID with a wrong CRC is dropped, and the search goes on from the next cell.
            if (ibm_crc(std::span<const std::uint8_t>(bytes.data(), 4), crc) != stored) continue;
            image_sector s;
            s.cylinder = bytes[0];
            s.head = bytes[1];
            s.record = bytes[2];
            s.size_code = bytes[3];
            s.mode = mode;
            s.has_data = false;
            sectors.push_back(std::move(s));
            open_id = &sectors.back();
            // Distance to the data field is counted from here. The encoder puts the end of the
            // data mark 18 bytes on in FM (11 + 6 + 1) and 38 in MFM (22 + 12 + 4), well within
            // the 64 allowed.
            id_end = after + 16 * 6;
            // One less, as the loop adds 1 before it reads the next cell.
            i = id_end - 1;
            window = 0;
            continue;
        }
        // A data field belongs to the ID just before it (within gap 2 and the sync).
        if (open_id == nullptr || after - id_end > 16 * 64) continue;
        // The data field does not carry its length, so the ID's size code gives it. When the field
        // does not fit, the sector stays in the list without data.
        std::size_t length = sector_bytes(open_id->size_code);
        if (!read_bytes(after, length + 2, bytes)) break;
        std::uint16_t stored = static_cast<std::uint16_t>(bytes[length] << 8 | bytes[length + 1]);
        open_id->has_data = true;
        open_id->deleted = mark == deleted_mark;
        // Data with a wrong CRC is kept and only flagged.
        open_id->data_error =
            ibm_crc(std::span<const std::uint8_t>(bytes.data(), length), crc) != stored;
        open_id->data.assign(bytes.begin(), bytes.begin() + static_cast<long>(length));
        open_id->record_offset = mark_at;
        // A second data field after the same ID is ignored.
        open_id = nullptr;
        // Skips the data and its CRC, so that bytes in them are not searched for marks.
        i = after + 16 * (length + 2) - 1;
        window = 0;
    }
    return sectors;
}
