// SPDX-License-Identifier: MIT
// Diskettes made by hostdisk-image create, as other programs see them: floptool recognises
// both formats, and libdsk reads the label area and the blank data area of the IMD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_tables.h"
#include "disk/disk_address.h"
#include "index/labels.h"
#include "index/test_diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

// Creates blank diskettes and compares what other programs read from them with bytes put together
// here. The expected label tracks come from the program's own templates, turned byte by byte into
// EBCDIC through the code table; the blank data area is a plain fill. Building a track also sets
// the geometry shared by the test support, which the address calculation then uses. A test whose
// outside program is not installed is skipped and tells nothing about the images.
std::string to_ebcdic(std::string pc_code) {
    for (char& c : pc_code) c = static_cast<char>(ank_to_ebcdic[static_cast<unsigned char>(c)]);
    return pc_code;
}

// The name takes the place of as many bytes as it has, from offset 5, so the label keeps the
// length of its template.
std::string free_label(std::int16_t size, int number) {
    std::string label = ddr1_template(size);
    std::string name = free_label_name(number);
    label.replace(5, name.size(), name);
    return label;
}

// The label sectors of a track as libdsk dumps them (EBCDIC, sector after sector), and the
// position 1-4 and 6 reserved sectors and the ERMAP and VOL1 in front on cylinder 0 head 0.
std::string expected_track(std::int16_t size, int extension_cylinders, int cylinder, int head) {
    test::geometry() = geometry_of_sector_size(size);
    std::string track;
    for (int s = 1; s <= 26; ++s) {
        // The address is one decimal number of cylinder, head and two-digit sector: cylinder 1,
        // head 1, sector 5 gives 1105.
        disk_address p = address_at(test::geometry(), cylinder * 1000 + head * 100 + s);
        // On cylinder 0 head 0 the decimal address equals the sector number, so s can be compared
        // with first_label_cchss directly.
        if (cylinder == 0 && head == 0 && s < first_label_cchss) {
            std::string vol1 = vol1_template;
            vol1[64] = extension_cylinders > 0 ? static_cast<char>('0' + extension_cylinders) : ' ';
            vol1[75] = record_length_code(test::geometry(), size);
            // Apart from sectors 5 and 7, a sector in front of the labels holds 80 EBCDIC blanks
            // and 48 zero bytes, 128 in all.
            if (s == 5)
                track += to_ebcdic(ermap_template);
            else if (s == 7)
                track += to_ebcdic(vol1);
            else
                track += std::string(80, '\x40') + std::string(48, '\0');
            continue;
        }
        // Cylinder 0 head 0 has one label to a sector, the other label tracks two, which makes
        // those 26 * 256 = 6656 bytes long.
        track += to_ebcdic(free_label(size, free_label_number_at(p, 0)));
        if (cylinder > 0 || head > 0)
            track += to_ebcdic(free_label(size, free_label_number_at(p, 1)));
    }
    return track;
}

class CreatePeers : public testing::Test {
  protected:
    std::string dir = test::make_temp_dir();
    std::string floptool = test::find_program("floptool");
    std::string dsktrans = test::find_program("dsktrans");

    // What libdsk reads from the IMD with a geometry of libdskrc.
    std::string dump(const std::string& image, const std::string& geometry,
                     const std::vector<std::string>& extra = {}) {
        return test::libdsk_dump(dsktrans, dir, image, geometry, extra);
    }
};

TEST_F(CreatePeers, FloptoolIdentifiesBothFormats) {
    if (floptool.empty()) GTEST_SKIP() << "mame-tools is not installed (floptool): skipped";
    for (std::string size : {"256", "512", "1024"}) {
        std::string d88 = test::formatted_diskette(
                              {.sector_size = std::stoi(size), .path = dir + "/" + size + ".d88"})
                              .path;
        std::string flags = test::floptool_identify(floptool, d88, "d88");
        // Ends the test before the indexing below if the flags are missing or of another length.
        ASSERT_EQ(flags.size(), 5u) << size;
        EXPECT_EQ(flags[0], '+') << size << " d88: " << flags;  // struct
        EXPECT_EQ(flags[2], '+') << size << " d88: " << flags;  // size
        EXPECT_EQ(flags[3], '+') << size << " d88: " << flags;  // ext
        std::string imd = test::formatted_diskette(
                              {.sector_size = std::stoi(size), .path = dir + "/" + size + ".imd"})
                              .path;
        flags = test::floptool_identify(floptool, imd, "imd");
        ASSERT_EQ(flags.size(), 5u) << size;
        EXPECT_EQ(flags[1], '+') << size << " imd: " << flags;  // sign
        EXPECT_EQ(flags[3], '+') << size << " imd: " << flags;  // ext
    }
}

TEST_F(CreatePeers, LibdskReadsTheLabelAreaAndTheBlankDataArea) {
    if (dsktrans.empty()) GTEST_SKIP() << "libdsk-utils is not installed (dsktrans): skipped";
    struct row {
        std::int16_t size;
        int extension_cylinders;
    };
    // Extension cylinders are tried only with 256-byte data sectors, where label and data tracks
    // both hold 6656 bytes, so one dump geometry serves cylinders 1 to 76.
    for (const row& r : {row{256, 0}, row{256, 2}, row{512, 0}, row{1024, 0}}) {
        SCOPED_TRACE(std::to_string(r.size) + " x=" + std::to_string(r.extension_cylinders));
        std::string image = test::formatted_diskette({.sector_size = r.size,
                                                      .extension_cylinders = r.extension_cylinders,
                                                      .format = "imd"})
                                .path;
        std::string c0h0 = dump(image, "ibm2d-c0h0");
        std::string expected = expected_track(r.size, r.extension_cylinders, 0, 0);
        EXPECT_TRUE(c0h0 == expected) << test::first_difference(expected, c0h0);
        std::string c0 = dump(image, "ibm2d-c0mfm", {"-stubborn"});
        // Head 1 is the last 6656 bytes of the dump. A shorter dump is kept whole, because the
        // subtraction would wrap round and substr would throw; the comparison then reports the
        // difference.
        std::string c0h1 = c0.size() < 6656 ? c0 : c0.substr(c0.size() - 6656);
        expected = expected_track(r.size, r.extension_cylinders, 0, 1);
        EXPECT_TRUE(c0h1 == expected) << test::first_difference(expected, c0h1);

        // Cylinders 1 to 76: the extension cylinders' labels, then the blank data area.
        std::size_t track_bytes = r.size == 256 ? 26 * 256 : r.size == 512 ? 15 * 512 : 8 * 1024;
        expected.clear();
        for (int c = 1; c <= 76; ++c)
            for (int h = 0; h <= 1; ++h)
                expected += c <= r.extension_cylinders
                                ? expected_track(r.size, r.extension_cylinders, c, h)
                                : std::string(track_bytes, '\xE5');
        std::string data = dump(image, "ibm2d-" + std::to_string(r.size), {"-first", "1"});
        // Only the end of the dump is compared, as long as the 152 expected tracks: 1011712 bytes
        // with 256-byte sectors.
        std::string tail =
            data.size() < expected.size() ? data : data.substr(data.size() - expected.size());
        EXPECT_TRUE(tail == expected) << test::first_difference(expected, tail);
    }
}

}  // namespace
