// SPDX-License-Identifier: MIT
// The bit cells of IBM tracks and the HFE file: our FM and MFM tracks decode back to their
// sectors; MAME's floptool takes our HFE files for HFE and turns the HFE of a PC diskette back
// into its raw sectors; and the cells of MAME's own FM encoder decode with ours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "image/bit_cells.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

const image_format& hfe = *image_format_named("hfe");

std::vector<std::uint8_t> hfe_write(const disk_image& image, sector_storage storage) {
    return hfe.write(image, storage);
}
probe_result hfe_probe(image_bytes file) {
    return hfe.probe(file);
}
bool hfe_read(image_bytes file, disk_image& image) {
    image = disk_image{};
    return hfe.read(file, image);
}

std::vector<std::uint8_t> pattern(int c, int h, int r, std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(c * 7 + h * 13 + r * 31 + i * 3 + (i >> 8));
    return data;
}

void fill_with_patterns(disk_image& image) {
    for (image_track& t : image.tracks)
        for (image_sector& s : t.sectors)
            s.data = pattern(s.cylinder, s.head, s.record, s.data.size());
}

// Every sector of a track of each recording and size comes back from its cells with its ID,
// its data, its deleted mark and its data error; cells cut short lose only the sectors behind
// the cut.
TEST(BitCells, OurTracksDecodeBackToTheirSectors) {
    for (recording mode : {recording::fm, recording::mfm})
        for (std::uint8_t size_code = mode == recording::fm ? 0 : 1;
             size_code <= (mode == recording::fm ? 2 : 3); ++size_code) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " + std::to_string(size_code));
            const int sectors = size_code == 0   ? 26
                                : size_code == 1 ? (mode == recording::fm ? 15 : 26)
                                : size_code == 2 ? (mode == recording::fm ? 8 : 15)
                                                 : 8;
            image_track track;
            track.mode = mode;
            for (int r = 1; r <= sectors; ++r) {
                image_sector s;
                s.cylinder = 12;
                s.head = 1;
                s.record = static_cast<std::uint8_t>(r);
                s.size_code = size_code;
                s.mode = mode;
                s.data = pattern(12, 1, r, sector_bytes(size_code));
                s.deleted = r == 3;
                s.data_error = r == 5;
                track.sectors.push_back(s);
            }
            // One revolution at 360 rpm: FM at 250 kbit/s, MFM at 500.
            const std::size_t cells = mode == recording::fm ? 83333 : 166666;
            std::vector<image_sector> back = decode_ibm_track(encode_ibm_track(track, cells), mode);
            ASSERT_EQ(back.size(), track.sectors.size());
            for (std::size_t k = 0; k < back.size(); ++k) {
                const image_sector& a = track.sectors[k];
                const image_sector& b = back[k];
                EXPECT_EQ(b.cylinder, a.cylinder);
                EXPECT_EQ(b.head, a.head);
                EXPECT_EQ(b.record, a.record);
                EXPECT_EQ(b.size_code, a.size_code);
                EXPECT_TRUE(b.has_data);
                EXPECT_EQ(b.deleted, a.deleted) << k;
                EXPECT_EQ(b.data_error, a.data_error) << k;
                EXPECT_EQ(b.data, a.data) << k;
            }
            // Decoded in the other recording, the track holds nothing.
            EXPECT_TRUE(decode_ibm_track(encode_ibm_track(track, cells),
                                         mode == recording::fm ? recording::mfm : recording::fm)
                            .empty());
            // Cut in the middle: the sectors before the cut.
            std::vector<std::uint8_t> half = encode_ibm_track(track, cells);
            half.resize(half.size() / 2);
            std::vector<image_sector> some = decode_ibm_track(half, mode);
            EXPECT_GT(some.size(), 0u);
            EXPECT_LT(some.size(), track.sectors.size());
        }
}

// Every type's diskette written as HFE reads back with every sector, and in the recording of
// its track; the header says the bit rate 500 and the rotation 360 rpm.
TEST(Hfe, EveryTypeReadsBackSectorForSector) {
    for (const diskette_type& type : diskette_types) {
        const track_geometry& track = type.data_tracks[1];
        SCOPED_TRACE(std::string(type.name));
        disk_image image = blank_diskette(type, track.sector_size, 0xE5);
        fill_with_patterns(image);
        image.tracks[3].sectors[2].deleted = true;
        std::vector<std::uint8_t> file = hfe_write(image, sector_storage::full);
        ASSERT_EQ(hfe_probe(file), probe_result::this_format);
        EXPECT_EQ(file[9], 77);
        EXPECT_EQ(file[10], type.heads);
        EXPECT_EQ(file[12] | file[13] << 8, 500);
        EXPECT_EQ(file[14] | file[15] << 8, 360);
        disk_image back;
        ASSERT_TRUE(hfe_read(file, back));
        ASSERT_EQ(back.tracks.size(), image.tracks.size());
        for (std::size_t t = 0; t < image.tracks.size(); ++t) {
            const image_track& a = image.tracks[t];
            const image_track& b = back.tracks[t];
            ASSERT_EQ(b.cylinder, a.cylinder);
            ASSERT_EQ(b.head, a.head);
            EXPECT_EQ(b.mode, a.mode) << t;
            ASSERT_EQ(b.sectors.size(), a.sectors.size()) << t;
            for (std::size_t k = 0; k < a.sectors.size(); ++k) {
                EXPECT_EQ(b.sectors[k].record, a.sectors[k].record);
                EXPECT_EQ(b.sectors[k].mode, a.sectors[k].mode);
                EXPECT_EQ(b.sectors[k].deleted, a.sectors[k].deleted);
                EXPECT_TRUE(b.sectors[k].data == a.sectors[k].data) << t << " " << k;
            }
        }
    }
}

class FloptoolHfe : public testing::Test {
  protected:
    std::string dir = test::make_temp_dir();
    std::string floptool = test::find_program("floptool");
};

// floptool reads the HFE of a 1.44 MB PC diskette (80 x 2 x 18 x 512 MFM, 300 rpm) back into
// its raw sectors, every byte as written: the bit order, the side interleave and the MFM
// encoding end to end. It takes our HFE of every IBM type for an HFE file.
TEST_F(FloptoolHfe, ReadsOurHfeFiles) {
    if (floptool.empty()) GTEST_SKIP() << "mame-tools is not installed (floptool): skipped";
    disk_image pc;
    pc.rpm = 300;
    std::string raw;
    for (int c = 0; c < 80; ++c)
        for (int h = 0; h < 2; ++h) {
            image_track t;
            t.cylinder = static_cast<std::uint8_t>(c);
            t.head = static_cast<std::uint8_t>(h);
            t.data_rate = 500;
            for (int r = 1; r <= 18; ++r) {
                image_sector s;
                s.cylinder = t.cylinder;
                s.head = t.head;
                s.record = static_cast<std::uint8_t>(r);
                s.size_code = 2;
                s.data = pattern(c, h, r, 512);
                raw.append(s.data.begin(), s.data.end());
                t.sectors.push_back(s);
            }
            pc.tracks.push_back(t);
        }
    std::vector<std::uint8_t> file = hfe_write(pc, sector_storage::full);
    test::write_file(dir + "/pc.hfe", std::string(file.begin(), file.end()));
    test::run_result r =
        test::run_program({floptool, "flopconvert", "hfe", "pc", dir + "/pc.hfe", dir + "/pc.img"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string back = test::read_file(dir + "/pc.img");
    EXPECT_TRUE(back == raw) << test::first_difference(raw, back);

    for (const diskette_type& type : diskette_types) {
        SCOPED_TRACE(std::string(type.name));
        disk_image image = blank_diskette(type, type.default_sector_size, 0xE5);
        std::vector<std::uint8_t> bytes = hfe_write(image, sector_storage::full);
        const std::string path = dir + "/t" + std::string(type.name) + ".bin";  // no name hint
        test::write_file(path, std::string(bytes.begin(), bytes.end()));
        r = test::run_program({floptool, "identify", path});
        EXPECT_NE(r.out.find(" - hfe "), std::string::npos) << r.out;
    }
}

// MAME's own FM cells: floptool writes an IMD of a Diskette 1 and of a 2 as HxC MFM files
// (its bit cells, first in time in the high bit, one cell per 2 microseconds), and our decoder
// finds every sector of every track in them.
TEST_F(FloptoolHfe, OurDecoderReadsMamesFmCells) {
    if (floptool.empty()) GTEST_SKIP() << "mame-tools is not installed (floptool): skipped";
    for (int t = 0; t < 2; ++t) {
        const diskette_type& type = diskette_types[t];
        SCOPED_TRACE(std::string(type.name));
        disk_image image = blank_diskette(type, 256, 0xE5);
        fill_with_patterns(image);
        std::vector<std::uint8_t> imd =
            image_format_named("imd")->write(image, sector_storage::full);
        test::write_file(dir + "/in.imd", std::string(imd.begin(), imd.end()));
        test::run_result r = test::run_program(
            {floptool, "flopconvert", "imd", "mfm", dir + "/in.imd", dir + "/out.mfm"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        std::string mfm = test::read_file(dir + "/out.mfm");
        ASSERT_EQ(mfm.substr(0, 6), "HXCMFM");
        auto u16 = [&](std::size_t at) {
            return static_cast<std::size_t>(static_cast<unsigned char>(mfm[at]) |
                                            static_cast<unsigned char>(mfm[at + 1]) << 8);
        };
        auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        const std::size_t tracks = u16(7), sides = static_cast<unsigned char>(mfm[9]);
        const std::size_t list = u32(15);
        std::size_t found = 0;
        for (std::size_t k = 0; k < tracks * sides; ++k) {
            const std::size_t entry = list + 11 * k;
            const std::size_t cylinder = u16(entry),
                              head = static_cast<unsigned char>(mfm[entry + 2]);
            const std::size_t size = u32(entry + 3), offset = u32(entry + 7);
            if (cylinder >= 77 || head >= static_cast<std::size_t>(type.heads)) continue;
            std::vector<std::uint8_t> cells;
            for (std::size_t i = 0; i < size; ++i)
                for (int bit = 7; bit >= 0; --bit)
                    cells.push_back(static_cast<std::uint8_t>(
                        (static_cast<unsigned char>(mfm[offset + i]) >> bit) & 1));
            std::vector<image_sector> sectors = decode_ibm_track(cells, recording::fm);
            const image_track* ours = nullptr;
            for (const image_track& tr : image.tracks)
                if (tr.cylinder == cylinder && tr.head == head) ours = &tr;
            ASSERT_NE(ours, nullptr);
            ASSERT_EQ(sectors.size(), ours->sectors.size()) << cylinder << "." << head;
            for (std::size_t s = 0; s < sectors.size(); ++s) {
                EXPECT_FALSE(sectors[s].data_error);
                EXPECT_TRUE(sectors[s].data == ours->sectors[s].data) << cylinder << "." << head;
            }
            ++found;
        }
        EXPECT_EQ(found, static_cast<std::size_t>(77 * type.heads));
    }
}

}  // namespace

namespace {

// "Not HFE" and "HFE, but damaged" are different answers: a D88 whose disk name is the
// signature is a D88; a version 3 file, another revision, a header or track list cut short are
// HFE files that cannot be read (and no other container takes them).
TEST(Hfe, ProbeTellsNotHfeFromDamagedHfe) {
    disk_image image = blank_diskette(diskette_types[0], 128, 0xE5);
    const std::vector<std::uint8_t> good = hfe_write(image, sector_storage::full);
    std::vector<std::uint8_t> named_d88 =
        image_format_named("d88")->write(image, sector_storage::full);
    std::copy_n("HXCPICFE", 8, named_d88.begin());
    struct row {
        const char* what;
        std::vector<std::uint8_t> file;
        probe_result answer;
    };
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> f = good;
        f[at] = value;
        return f;
    };
    std::vector<std::uint8_t> v3 = good;
    std::copy_n("HXCHFEV3", 8, v3.begin());
    const row rows[] = {
        {"ours", good, probe_result::this_format},
        {"a D88 named HXCPICFE", named_d88, probe_result::not_this},
        {"version 3", v3, probe_result::damaged},
        {"revision 1", changed(8, 1), probe_result::damaged},
        {"cut inside the header", {good.begin(), good.begin() + 300}, probe_result::damaged},
        {"the signature alone", {good.begin(), good.begin() + 8}, probe_result::damaged},
        {"the track list beyond the end", changed(19, 0xFF), probe_result::damaged},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(hfe_probe(r.file), r.answer);
        const image_format* recognised = recognise_image(r.file);
        const image_format* damaged = damaged_image_format(r.file);
        if (r.answer == probe_result::this_format) {
            EXPECT_EQ(recognised, &hfe);
        }
        if (r.answer == probe_result::not_this) {
            EXPECT_EQ(recognised, image_format_named("d88"));
        }
        if (r.answer == probe_result::damaged) {
            EXPECT_EQ(recognised, nullptr);
            EXPECT_EQ(damaged, &hfe);
        }
    }
    // A track whose blocks lie beyond the end of the file is damage of the file: the others read.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 20000);
    disk_image back;
    ASSERT_TRUE(hfe.read(cut, back));
    EXPECT_TRUE(back.damaged);
    ASSERT_FALSE(back.damage.empty());
    EXPECT_EQ(back.damage.front().kind, damage_kind::track_cut_off);
    EXPECT_EQ(back.damage.front().cylinder, 76);
    EXPECT_EQ(back.tracks.size(), 76u);
    // A track that the track list gives no bytes reads as a track without sectors.
    std::vector<std::uint8_t> empty_track = good;
    std::uint16_t list_block = static_cast<std::uint16_t>(good[18] | good[19] << 8);
    empty_track[list_block * 512u + 2] = 0;  // cylinder 0's length
    empty_track[list_block * 512u + 3] = 0;
    disk_image without;
    hfe.read(empty_track, without);
    for (const image_track& t : without.tracks) {
        if (t.cylinder == 0) {
            EXPECT_TRUE(t.sectors.empty());
        }
    }
}

// The drive writes a sector of an HFE in place: the write changes only the bytes of the file
// that hold that sector's data field (of its head), its deleted mark and data error go, and the
// file reads back with the new data there and every other sector as it was, on FM and MFM
// tracks, on both heads.
TEST(Hfe, TheDriveWritesASectorInPlace) {
    const std::string dir = test::make_temp_dir();
    struct row {
        int cylinder, head, record;
        std::uint8_t mode;
        std::size_t size;
    };
    for (const row& w : {row{0, 0, 7, 0x80, 128}, row{0, 1, 26, 0x01, 256},
                         row{40, 1, 1, 0x01, 256}, row{76, 0, 13, 0x01, 256}}) {
        SCOPED_TRACE(std::to_string(w.cylinder) + "." + std::to_string(w.head));
        disk_image image = blank_diskette(diskette_2d, 256, 0xE5);
        fill_with_patterns(image);
        image_sector& target = test::sector_of(image, w.cylinder, w.head, w.record);
        target.deleted = true;
        target.data_error = true;
        const std::string path = dir + "/d.hfe";
        test::save_image(path, "hfe", image);
        const std::string before = test::read_file(path);
        std::vector<std::uint8_t> data =
            test::sector_pattern(w.cylinder, w.head, w.record, w.size, 5);
        {
            test::bound_drive bound(test::drives(), 1, path);
            std::vector<std::uint8_t> read;
            EXPECT_EQ(test::drive_read(1, w.mode, w.cylinder, w.head, w.record, read), 0x8014);
            ASSERT_EQ(test::drive_write(1, w.mode, w.cylinder, w.head, w.record, data), 0);
            EXPECT_EQ(test::drive_read(1, w.mode, w.cylinder, w.head, w.record, read), 0);
            EXPECT_TRUE(read == data);
        }
        const std::string after = test::read_file(path);
        ASSERT_EQ(after.size(), before.size());
        std::size_t first = 0, last = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) {
                if (first == 0) first = i;
                last = i;
            }
        // Only bytes of the written head's halves of the blocks, within the field's stretch.
        ASSERT_NE(first, 0u);
        EXPECT_LT(last - first, 2 * (w.size + 3) * 2 + 512);
        for (std::size_t i = first; i <= last; ++i)
            if (after[i] != before[i]) {
                EXPECT_EQ(i / 256 % 2, static_cast<std::size_t>(w.head)) << i;
            }
        target.data = data;
        target.deleted = false;
        target.data_error = false;
        disk_image back;
        std::vector<std::uint8_t> bytes(after.begin(), after.end());
        ASSERT_TRUE(hfe_read(bytes, back));
        ASSERT_EQ(back.tracks.size(), image.tracks.size());
        for (std::size_t t = 0; t < image.tracks.size(); ++t) {
            ASSERT_EQ(back.tracks[t].sectors.size(), image.tracks[t].sectors.size()) << t;
            for (std::size_t k = 0; k < image.tracks[t].sectors.size(); ++k) {
                const image_sector &a = image.tracks[t].sectors[k], &b = back.tracks[t].sectors[k];
                EXPECT_TRUE(a.data == b.data && a.deleted == b.deleted &&
                            a.data_error == b.data_error)
                    << t << " " << k;
            }
        }
    }
}

}  // namespace
