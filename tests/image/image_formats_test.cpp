// SPDX-License-Identifier: MIT
#include "image/image_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/image_support.h"

namespace {

std::vector<std::uint8_t> written(std::string_view format, const disk_image& image,
                                  sector_storage storage = sector_storage::full) {
    return image_format_named(format)->write(image, storage);
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t offset) {
    std::uint32_t v = 0;
    get_u32le(b, offset, v);
    return v;
}

// A small diskette with one of every kind of sector, on three tracks.
disk_image odd_diskette() {
    disk_image image = test::patterned_odd_diskette();
    image.tracks.resize(4);  // cylinder 0 both heads, cylinder 1 both heads
    return image;
}

void expect_same_sectors(const disk_image& expected, const disk_image& actual) {
    ASSERT_EQ(expected.tracks.size(), actual.tracks.size());
    for (std::size_t t = 0; t < expected.tracks.size(); ++t) {
        const image_track& e = expected.tracks[t];
        const image_track& a = actual.tracks[t];
        EXPECT_EQ(e.cylinder, a.cylinder);
        EXPECT_EQ(e.head, a.head);
        ASSERT_EQ(e.sectors.size(), a.sectors.size());
        for (std::size_t i = 0; i < e.sectors.size(); ++i) {
            const image_sector& x = e.sectors[i];
            const image_sector& y = a.sectors[i];
            SCOPED_TRACE("track " + std::to_string(t) + " sector " + std::to_string(i));
            EXPECT_EQ(x.cylinder, y.cylinder);
            EXPECT_EQ(x.head, y.head);
            EXPECT_EQ(x.record, y.record);
            EXPECT_EQ(x.size_code, y.size_code);
            EXPECT_EQ(x.mode, y.mode);
            EXPECT_EQ(x.has_data, y.has_data);
            EXPECT_EQ(x.deleted, y.deleted);
            EXPECT_EQ(x.data_error, y.data_error);
            if (x.has_data) {
                EXPECT_EQ(x.data, y.data);
            }
        }
    }
}

TEST(ImageFormats, BlankDiskettesHaveTheKnownSizesAndOffsets) {
    struct row {
        int size;
        std::size_t d88, imd_compact;
    };
    for (row r : {row{256, 1086448, 12814}, row{512, 1215344, 7798}, row{1024, 1276144, 4606}}) {
        disk_image image = blank_diskette(r.size, 0xE5);
        auto d88 = written("d88", image);
        EXPECT_EQ(d88.size(), r.d88) << r.size;
        EXPECT_EQ(u32_at(d88, 0x1C), r.d88);
        EXPECT_EQ(d88[0x1B], 0x20);  // 2HD
        EXPECT_EQ(u32_at(d88, 0x20), 0x2B0u);
        EXPECT_EQ(u32_at(d88, 0x24), 0x1150u);
        EXPECT_EQ(u32_at(d88, 0x28), 0x2CF0u);
        EXPECT_EQ(u32_at(d88, 0x20 + 4 * 154), 0u);
        EXPECT_EQ(d88[0x2B0 + 6], 0x40);   // cylinder 0 head 0 is FM
        EXPECT_EQ(d88[0x1150 + 6], 0x00);  // head 1 MFM
        EXPECT_EQ(written("imd", image, sector_storage::compact).size(), r.imd_compact);
    }
}

TEST(ImageFormats, EverySectorKindSurvivesAWriteAndARead) {
    disk_image image = odd_diskette();
    for (std::string_view name : {"d88", "imd"}) {
        SCOPED_TRACE(std::string(name));
        for (sector_storage storage : {sector_storage::full, sector_storage::compact}) {
            auto bytes = written(name, image, storage);
            ASSERT_EQ(recognise_image(bytes), image_format_named(name));
            disk_image back;
            ASSERT_TRUE(image_format_named(name)->read(bytes, back));
            EXPECT_FALSE(back.damaged);
            expect_same_sectors(image, back);
        }
    }
}

TEST(ImageFormats, ImdRecordTypesAndMaps) {
    disk_image image = odd_diskette();
    test::sector_of(image, 1, 1, 7).data.assign(512, 0x40);
    auto bytes = written("imd", image, sector_storage::compact);
    disk_image back;
    ASSERT_TRUE(image_format_named("imd")->read(bytes, back));
    auto type = [&](int c, int h, int r) {
        return bytes[test::sector_of(back, c, h, r).record_offset];
    };
    EXPECT_EQ(type(1, 0, 1), 1);
    EXPECT_EQ(type(1, 0, 2), 3);
    EXPECT_EQ(type(1, 0, 3), 5);
    EXPECT_EQ(type(1, 0, 4), 7);
    EXPECT_EQ(type(1, 0, 5), 0);
    EXPECT_EQ(type(1, 1, 7), 2);  // one repeated byte, kept as that byte
    EXPECT_EQ(bytes[back.tracks[0].sectors[0].record_offset - 26 - 5], 0);  // mode 0: FM 500
    // Cylinder 1 head 1 names cylinder 9 once: a cylinder map, and a head map with it.
    std::size_t track = back.tracks[3].sectors[0].record_offset - 15 * 3 - 5;
    EXPECT_EQ(bytes[track], 3);
    EXPECT_EQ(bytes[track + 2], 0x80 | 0x40 | 1);
}

TEST(ImageFormats, ContentDecidesTheFormat) {
    auto d88 = written("d88", odd_diskette());
    auto imd = written("imd", odd_diskette());
    auto text = std::vector<std::uint8_t>(2000, 'a');
    auto zeros = std::vector<std::uint8_t>(2000, 0);
    EXPECT_EQ(recognise_image(d88), image_format_named("d88"));
    EXPECT_EQ(recognise_image(imd), image_format_named("imd"));
    EXPECT_EQ(recognise_image(text), nullptr);
    EXPECT_EQ(recognise_image(zeros), nullptr);
    EXPECT_EQ(recognise_image({}), nullptr);
    // A D88 whose disk name (the file's first bytes) looks like the IMD signature.
    auto named_d88 = [](const disk_image& image, std::string_view name) {
        auto bytes = written("d88", image);
        std::copy(name.begin(), name.end(), bytes.begin());
        return bytes;
    };
    EXPECT_EQ(recognise_image(named_d88(odd_diskette(), "IMD copy")), image_format_named("d88"));
    // ... also when no byte of the file is the IMD end of comment (1Ah).
    disk_image plain = blank_diskette(256, 0xE5);
    plain.tracks.resize(1);
    plain.tracks[0].sectors.resize(1);
    auto no_end_of_comment = named_d88(plain, "IMD 1.18");
    ASSERT_EQ(std::count(no_end_of_comment.begin(), no_end_of_comment.end(), 0x1A), 0);
    EXPECT_EQ(recognise_image(no_end_of_comment), image_format_named("d88"));
    // Their own kind, too damaged to use.
    imd.resize(20);  // the header line without its end of comment
    EXPECT_EQ(image_format_named("imd")->probe(imd), probe_result::damaged);
    d88.resize(0x100);  // the track table cut short
    EXPECT_EQ(image_format_named("d88")->probe(d88), probe_result::damaged);
    EXPECT_EQ(image_format_for_file_name("/x/B.D77"), image_format_named("d88"));
    EXPECT_EQ(image_format_for_file_name("b.imd"), image_format_named("imd"));
    EXPECT_EQ(image_format_for_file_name("dir.d88/b"), nullptr);
}

// Cutting a file anywhere never makes a reader fail badly: the image is either refused or
// known to be damaged, and what it still holds is what the whole file held.
TEST(ImageFormats, EveryTruncationIsRefusedOrDamaged) {
    disk_image image = odd_diskette();
    for (std::string_view name : {"d88", "imd"}) {
        auto whole = written(name, image, sector_storage::compact);
        const image_format* f = image_format_named(name);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            std::span<const std::uint8_t> cut(whole.data(), length);
            disk_image back;
            if (recognise_image(cut) != f || !f->read(cut, back)) continue;
            // An IMD cut between two track records cannot tell; it simply has fewer tracks.
            if (!back.damaged) {
                ASSERT_EQ(name, "imd") << length;
                EXPECT_LT(back.tracks.size(), image.tracks.size());
            }
            for (const image_track& t : back.tracks)
                for (const image_sector& s : t.sectors)
                    if (s.has_data) {
                        EXPECT_EQ(s.data, test::sector_of(image, t.cylinder, t.head, s.record).data)
                            << name << " cut at " << length;
                    }
        }
    }
}

TEST(ImageFormats, D88OffsetsOutsideTheFileOrSharedAreDamage) {
    auto bytes = written("d88", odd_diskette());
    disk_image back;
    auto beyond = bytes;
    put_u32le(beyond, 0x24, static_cast<std::uint32_t>(bytes.size() + 100));
    ASSERT_TRUE(image_format_named("d88")->read(beyond, back));
    EXPECT_TRUE(back.damaged);
    EXPECT_EQ(back.tracks.size(), 3u);  // the track that points outside is not there
    ASSERT_EQ(back.damage.size(), 1u);
    EXPECT_EQ(back.damage[0].kind, damage_kind::track_cut_off);
    EXPECT_EQ(back.damage[0].offset, bytes.size() + 100);
    EXPECT_EQ(back.damage[0].of, 0u);  // nothing of it is in the file

    auto shared = bytes;
    put_u32le(shared, 0x28, u32_at(bytes, 0x24));
    disk_image twice;
    ASSERT_TRUE(image_format_named("d88")->read(shared, twice));
    EXPECT_TRUE(twice.damaged);
    ASSERT_EQ(twice.damage.size(), 1u);
    EXPECT_EQ(twice.damage[0].kind, damage_kind::track_overlaps);

    auto count = bytes;
    put_u16le(count, 0x2B0 + 4, 0xFFFF);  // more sectors than the file holds
    disk_image counted;
    ASSERT_TRUE(image_format_named("d88")->read(count, counted));
    EXPECT_TRUE(counted.damaged);
    ASSERT_EQ(counted.damage.size(), 2u);  // it also reads into the tracks behind it
    EXPECT_EQ(counted.damage[0].kind, damage_kind::track_cut_off);
    EXPECT_EQ(counted.damage[1].kind, damage_kind::track_overlaps);
    EXPECT_EQ(counted.damage[0].of, 0xFFFFu);

    auto inside = bytes;
    put_u32le(inside, 0x24, 0x20);  // a track inside the table
    EXPECT_EQ(image_format_named("d88")->probe(inside), probe_result::not_this);

    auto size = bytes;  // the disk size says more than the file has
    put_u32le(size, 0x1C, static_cast<std::uint32_t>(bytes.size() + 1));
    disk_image longer;
    ASSERT_TRUE(image_format_named("d88")->read(size, longer));
    EXPECT_TRUE(longer.damaged);
    ASSERT_EQ(longer.damage.size(), 1u);
    EXPECT_EQ(longer.damage[0].kind, damage_kind::file_cut_short);
    EXPECT_EQ(longer.damage[0].count, bytes.size() + 1);
}

TEST(ImageFormats, ImdDuplicateTrackOrUnknownRecordIsDamage) {
    disk_image image = odd_diskette();
    image.tracks.push_back(image.tracks[2]);
    disk_image back;
    ASSERT_TRUE(image_format_named("imd")->read(written("imd", image), back));
    EXPECT_TRUE(back.damaged);
    ASSERT_EQ(back.damage.size(), 1u);
    EXPECT_EQ(back.damage[0].kind, damage_kind::track_repeated);
    EXPECT_EQ(back.damage[0].cylinder, image.tracks[2].cylinder);

    auto bytes = written("imd", odd_diskette());
    disk_image good;
    ASSERT_TRUE(image_format_named("imd")->read(bytes, good));
    bytes[good.tracks[2].sectors[3].record_offset] = 9;  // no such record type
    disk_image bad;
    ASSERT_TRUE(image_format_named("imd")->read(bytes, bad));
    EXPECT_TRUE(bad.damaged);
    EXPECT_EQ(bad.tracks.size(), 3u);
    EXPECT_EQ(bad.tracks[2].sectors.size(), 3u);  // the sectors before it are kept
    ASSERT_EQ(bad.damage.size(), 1u);
    EXPECT_EQ(bad.damage[0].kind, damage_kind::unknown_record);
    EXPECT_EQ(bad.damage[0].offset, good.tracks[2].sectors[3].record_offset);
    EXPECT_EQ(bad.damage[0].count, bytes.size() - bad.damage[0].offset);

    // A byte behind the last track is no track record; a track cut off keeps its header.
    auto trailing = written("imd", odd_diskette());
    trailing.push_back(3);
    disk_image behind;
    ASSERT_TRUE(image_format_named("imd")->read(trailing, behind));
    ASSERT_EQ(behind.damage.size(), 1u);
    EXPECT_EQ(behind.damage[0].kind, damage_kind::unknown_record);
    EXPECT_EQ(behind.damage[0].cylinder, -1);
    EXPECT_EQ(behind.damage[0].count, 1u);
    auto cut = written("imd", odd_diskette());
    cut.resize(good.tracks.back().sectors[1].record_offset + 2);
    disk_image short_track;
    ASSERT_TRUE(image_format_named("imd")->read(cut, short_track));
    ASSERT_EQ(short_track.damage.size(), 1u);
    EXPECT_EQ(short_track.damage[0].kind, damage_kind::track_cut_off);
    EXPECT_EQ(short_track.damage[0].count, 1u);
    EXPECT_EQ(short_track.damage[0].of, good.tracks.back().sectors.size());
}

TEST(ImageFormats, D88SectorWithAnotherDataLengthHasNoUsableData) {
    disk_image image = odd_diskette();
    test::sector_of(image, 1, 0, 7).data.resize(100);
    disk_image back;
    ASSERT_TRUE(image_format_named("d88")->read(written("d88", image), back));
    EXPECT_FALSE(back.damaged);
    EXPECT_FALSE(test::sector_of(back, 1, 0, 7).has_data);
    EXPECT_TRUE(test::sector_of(back, 1, 0, 8).has_data);
}

}  // namespace

// The outline and each track indexed from it give the whole index: the same tracks, sectors
// and damage, whatever the tracks hold or however the file is damaged.
TEST(ImageFormats, D88OutlineAndItsTracksAreTheWholeIndex) {
    disk_image odd = test::patterned_odd_diskette();
    image_track& data = odd.tracks[80];  // cylinder 40 head 0
    std::swap(data.sectors[3], data.sectors[4]);
    data.sectors[6].data.resize(100);  // a data field shorter than its ID says
    data.sectors.push_back(data.sectors[1]);
    auto whole = written("d88", odd);
    auto cut = whole;
    cut.resize(whole.size() / 2 + 100);
    auto counted = whole;
    put_u16le(counted, u32_at(whole, 0x20 + 4 * 90) + 4, 0xFFFF);
    auto shared = whole;
    put_u32le(shared, 0x20 + 4 * 91, u32_at(whole, 0x20 + 4 * 90) + 272);
    auto beyond = whole;
    put_u32le(beyond, 0x20 + 4 * 100, static_cast<std::uint32_t>(whole.size() + 9));
    const std::pair<const char*, std::vector<std::uint8_t>> images[] = {
        {"odd sectors", whole},
        {"cut in a track", cut},
        {"a count too large", counted},
        {"tracks shared", shared},
        {"a track beyond the end", beyond}};
    for (const auto& [what, bytes] : images) {
        SCOPED_TRACE(what);
        const image_format& d88 = *image_format_named("d88");
        sector_table full, outlined;
        ASSERT_TRUE(d88.index(bytes, full));
        ASSERT_TRUE(d88.outline(bytes, outlined));
        EXPECT_EQ(outlined.damaged, full.damaged);
        ASSERT_EQ(outlined.damage.size(), full.damage.size());
        for (std::size_t i = 0; i < full.damage.size(); ++i) {
            EXPECT_EQ(outlined.damage[i].kind, full.damage[i].kind);
            EXPECT_EQ(outlined.damage[i].offset, full.damage[i].offset);
            EXPECT_EQ(outlined.damage[i].count, full.damage[i].count);
            EXPECT_EQ(outlined.damage[i].of, full.damage[i].of);
        }
        EXPECT_TRUE(outlined.sectors.empty());
        // Tracks indexed in any order: from the back.
        for (std::size_t t = outlined.tracks.size(); t-- > 0;) d88.index_track(bytes, outlined, t);
        disk_image a, b;
        image_from_table(bytes, full, a);
        image_from_table(bytes, outlined, b);
        expect_same_sectors(a, b);
        if (std::string(what) != "odd sectors") {
            EXPECT_TRUE(full.damaged);
        }
    }
}
