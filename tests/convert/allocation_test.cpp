// SPDX-License-Identifier: MIT
// The data set name, the creation date and the label scan over an index image built here.
#include "convert/allocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "console/messages.h"
#include "disk/disk_address.h"
#include "driver/console_events.h"
#include "driver/end_message.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "support/diskette.h"

namespace {

// Runs the allocation step on rows of inputs with known results: file names to eight-character
// names, packed dates to decimal ones, and label images to a free slot and a data set start. The
// label tests share one path: make_image fills the global index image with free labels, put
// overwrites single places, and scan runs allocate_data_set on a new state whose fields are then
// checked. The image and the settings are global, so make_image has to come before put, scan or
// for_each_place. The last test compares repeated scans of a changing image with scans of a copy.
TEST(DataSetName, FromFileName) {
    struct row {
        const char* file_name;
        const char* name;
    };
    // The name ends at the first dot and is padded with blanks to eight characters, but a dot in
    // first place belongs to the name.
    for (const row& r :
         {row{"FOO.TXT", "FOO     "}, row{"README", "README  "}, row{"A.B.C", "A       "},
          row{"ABCDEFGH.DAT", "ABCDEFGH"}, row{".PROFILE", ".PROFILE"}, row{".AB", ".AB     "},
          row{"X.", "X       "}})
        EXPECT_EQ(data_set_name_of(r.file_name), r.name) << r.file_name;
}

// Packed MS-DOS date: years since 1980, month, day.
constexpr std::uint16_t packed(int years, int month, int day) {
    // The day takes bits 0-4, the month bits 5-8 and the year the rest: 12 March 2005 is 25 * 512
    // + 3 * 32 + 12 = 12908.
    return static_cast<std::uint16_t>(years << 9 | month << 5 | day);
}

TEST(CreationDate, FromPackedDateOrToday) {
    const dos_date today{2026, 4, 9};
    struct row {
        std::optional<std::uint16_t> date;
        std::int32_t expected;
    };
    // The result is the number yymmdd, so the century is lost and leading zeros vanish: 2005-03-12
    // is 050312, hence 50312, and 2000-02-29 is 000229, hence 229.
    for (const row& r : {row{packed(25, 3, 12), 50312},    // 12 March 2005
                         row{packed(11, 11, 7), 911107},   // 7 November 1991
                         row{packed(0, 1, 1), 800101},     // 1 January 1980
                         row{packed(127, 12, 31), 71231},  // 2107
                         row{packed(20, 2, 29), 229},      // 29 February 2000
                         row{packed(25, 0, 12), 260409},   // month 0: today
                         row{packed(25, 3, 0), 260409},    // day 0: today
                         row{std::uint16_t{0}, 260409},    // the invalid date of the file layer
                         row{std::nullopt, 260409}})       // no date at all
        EXPECT_EQ(creation_date_from(r.date, today), r.expected);
    // Today's year is cut to two digits as well, here from 1999 to 99.
    EXPECT_EQ(creation_date_from(std::nullopt, dos_date{1999, 12, 31}), 991231);
}

// ---- the label scan ----

using label = std::string;  // 128 bytes, PC code

// A label whose extent is the one sector end_of_extent, holding no data (end of data = beginning
// of extent): a sound extent wherever that sector lies in the data area.
label make_label(const char* state, const char* name, const char* end_of_extent) {
    label l(label_size, ' ');
    std::memcpy(l.data(), state, 4);
    std::memcpy(l.data() + data_set_identifier.offset, name, std::strlen(name));
    std::memcpy(l.data() + beginning_of_extent_field.offset, end_of_extent, 5);
    std::memcpy(l.data() + end_of_extent_field.offset, end_of_extent, 5);
    std::memcpy(l.data() + end_of_data_field.offset, end_of_extent, 5);
    return l;
}
label free_label(const char* name) {
    return make_label("DDR1", name, "74126");
}
label active_label(const char* name, const char* end_of_extent) {
    return make_label("HDR1", name, end_of_extent);
}

// An index image whose every label place is free, named DATAnn as the format names them.
struct LabelScan : ::testing::Test {
    std::string err;
    run of_run;
    settings_record& settings = of_run.settings;
    run_state_record& run_state = of_run.state;
    console_events events{of_run.settings};

    void SetUp() override {
        of_run.events = &events;
        test::geometry() = geometry_of_sector_size(256);
        console_reset_encoding();
        console_capture(&err);
    }
    void TearDown() override { console_capture(nullptr); }

    void make_image(int extension_cylinders) {
        settings.extension_cylinders = static_cast<std::int16_t>(extension_cylinders);
        run_state.index_image.assign(static_cast<std::size_t>(extension_cylinders + 1) * 52 * 256,
                                     0);
        for (int s = 8; s <= 26; ++s) put(s, 0, free_label(("DATA" + std::to_string(s)).c_str()));
        int number = 27;
        for (int cchss = 101; cchss / 1000 <= extension_cylinders; cchss = next(cchss))
            for (int half = 0; half < 2; ++half)
                put(cchss, half, free_label(("DATA" + std::to_string(number++)).c_str()));
    }
    static int next(int cchss) {
        disk_address p;
        p.cchss = cchss;
        disk_address_decode(test::geometry(), p);
        disk_address_next(test::geometry(), p);
        return p.cchss;
    }
    void put(int cchss, int half, const label& l) {
        disk_address p;
        p.cchss = cchss;
        disk_address_decode(test::geometry(), p);
        std::memcpy(run_state.index_image.data() + image_slot_offset(p) + half * label_size,
                    l.data(), label_size);
    }
    // Every label place of the image, in scan order.
    void for_each_place(const std::function<void(int, int)>& f) {
        for (int s = 8; s <= 26; ++s) f(s, 0);
        for (int cchss = 101; cchss / 1000 <= settings.extension_cylinders; cchss = next(cchss))
            for (int half = 0; half < 2; ++half) f(cchss, half);
    }

    conversion_state scan(const char* name, allocation_result expected) {
        conversion_state state;
        state.of_run = &of_run;
        of_run.geometry = test::geometry();
        state.block_buffer.reset(new std::uint8_t[block_buffer_size]());
        state.data_set_name = name;
        EXPECT_EQ(allocate_data_set(state, settings.extension_cylinders), expected) << name;
        return state;
    }
};

TEST_F(LabelScan, FreshImageTakesFirstSlotAndFirstDataSector) {
    struct row {
        int extension_cylinders;
        std::int32_t start;
    };
    // The data area begins on the first cylinder behind the extension cylinders: with 3 of them,
    // at 4001.
    for (const row& r : {row{0, 1001}, row{1, 2001}, row{2, 3001}, row{3, 4001}}) {
        make_image(r.extension_cylinders);
        conversion_state state = scan("FOO     ", allocation_result::allocated);
        EXPECT_EQ(state.free_slot.cchss, 8);
        EXPECT_EQ(state.free_half, 0);
        EXPECT_EQ(state.data_set_start.cchss, r.start);
        EXPECT_EQ(state.data_set_start.cylinder, r.extension_cylinders + 1);
        EXPECT_EQ(state.data_set_start.size_code, 1);
        // The copy is the whole sector of the free slot, not just the label; sector 8 lies at (8 -
        // 1) * 256 in the image.
        EXPECT_EQ(
            0, std::memcmp(state.label_copy.data(), run_state.index_image.data() + 7 * 256, 256));
    }
    EXPECT_EQ(err, "");
}

TEST_F(LabelScan, StartBehindTheHighestActiveExtent) {
    struct row {
        std::vector<std::pair<int, const char*>> actives;  // slot cchss (first half), extent end
        std::int32_t start;
    };
    const std::vector<row> rows = {
        {{{8, "01126"}, {9, "05020"}}, 5021},
        {{{9, "05020"}, {8, "01126"}}, 5021},  // order does not matter
        {{{8, "01126"}}, 2001},
        {{{8, "01004"}}, 1005},
        {{{126, "07015"}, {8, "01003"}}, 7016},
    };
    for (const row& r : rows) {
        make_image(0);
        int n = 0;
        for (auto [cchss, end] : r.actives)
            put(cchss, 0, active_label(("SET" + std::to_string(n++)).c_str(), end));
        conversion_state state = scan("NEW     ", allocation_result::allocated);
        EXPECT_EQ(state.data_set_start.cchss, r.start) << r.actives[0].second;
    }
}

// An active label whose extent cannot be read as sectors of the data area in order stops the
// scan before anything is written, whatever extents the others have; an empty data set (its
// end of extent the sector before its beginning) is no damage.
TEST_F(LabelScan, DamagedLabelStopsTheScan) {
    struct row {
        const char *beginning, *end, *end_of_data;
        bool damaged;
    };
    const row rows[] = {
        {"01007", "01010", "01011", false},  // EOD behind the end of extent
        {"01007", "01010", "01007", false},  // EOD on the beginning: no data
        {"01007", "01006", "01007", false},  // an empty data set
        {"02001", "01126", "02001", false},  // an empty data set behind a cylinder
        {"01007", "01000", "01008", true},   // EOE no sector, before the beginning
        {"01007", "     ", "01008", true},   // EOE blank
        {"01007", "A178\x01", "01008", true}, {"01007", "01003", "01008", true},  // EOE before BOE
        {"01007", "01030", "01031", true},  // sector 30 of a 26-sector track
        {"01007", "00126", "01007", true},  // EOE in the label area, not just before BOE
        {"00101", "01010", "01011", true},  // BOE in the label area
        {"75001", "74126", "75001", true},  // a free label's extent under HDR1
        {"01007", "01010", "     ", true},  // EOD blank
        {"01007", "01010", "00000", true},  // EOD before BOE
        {"01007", "01010", "01012", true},  // EOD behind the sector behind EOE
        {"01007", "01006", "01008", true},  // empty, but EOD behind BOE
        {" 1007", "01010", "01011", true},  // BOE with a leading blank
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.beginning) + " " + r.end + " " + r.end_of_data);
        make_image(0);
        put(8, 0, active_label("HELLO", "01002"));
        label stock = active_label("STOCK", "01010");
        std::memcpy(stock.data() + beginning_of_extent_field.offset, r.beginning, 5);
        std::memcpy(stock.data() + end_of_extent_field.offset, r.end, 5);
        std::memcpy(stock.data() + end_of_data_field.offset, r.end_of_data, 5);
        put(11, 0, stock);
        put(126, 1, active_label("MEMO", "01005"));
        conversion_state state;
        state.of_run = &of_run;
        of_run.geometry = test::geometry();
        state.block_buffer.reset(new std::uint8_t[block_buffer_size]());
        state.data_set_name = "NEW     ";
        try {
            allocate_data_set(state, 0);
            EXPECT_FALSE(r.damaged) << "the scan allocated";
            EXPECT_GT(state.data_set_start.cchss, std::stoi(r.end));
        } catch (const program_end& end) {
            EXPECT_TRUE(r.damaged) << "the scan stopped";
            EXPECT_EQ(end.code, 1);
            EXPECT_EQ(end.reason, end_reason::damaged_label);
            EXPECT_EQ(end.position, 11);
            EXPECT_EQ(end.label, "00011/0 STOCK");
        }
        // A duplicate is refused before that: nothing is written either way.
        scan("MEMO    ", allocation_result::duplicate);
    }
    // The stop names the label as it can be shown: no control byte of its name.
    make_image(0);
    label escape = active_label(
        "ST\x1b"
        "CK\n",
        "01010");
    std::memcpy(escape.data() + end_of_extent_field.offset, "01000", 5);
    put(9, 0, escape);
    try {
        scan("NEW     ", allocation_result::allocated);
        ADD_FAILURE() << "the scan allocated";
    } catch (const program_end& end) {
        EXPECT_EQ(end.label, "00009/0 ST?CK?");
    }
    EXPECT_EQ(
        check_extent(test::geometry(),
                     reinterpret_cast<const std::uint8_t*>(active_label("A", "01001").data()), 1)
            .fault,
        extent_fault::outside_data_area);  // cylinder 1 is a label extension cylinder
}

TEST_F(LabelScan, FreeLabelExtentsPlayNoPart) {
    make_image(0);
    // If this extent counted, the start would lie on cylinder 40; the place itself is still the
    // first free one.
    put(8, 0, make_label("DDR1", "OLD", "40000"));
    put(9, 0, active_label("KEEP", "02010"));
    conversion_state state = scan("NEW     ", allocation_result::allocated);
    EXPECT_EQ(state.data_set_start.cchss, 2011);
    EXPECT_EQ(state.free_slot.cchss, 8);
}

TEST_F(LabelScan, FreeSlotInScanOrderAndInASecondHalf) {
    make_image(1);
    // Every place up to and including the first half of 00101 is taken.
    for (int s = 8; s <= 26; ++s)
        put(s, 0, active_label(("A" + std::to_string(s)).c_str(), "02001"));
    put(101, 0, active_label("B101", "02002"));
    conversion_state state = scan("NEW     ", allocation_result::allocated);
    EXPECT_EQ(state.free_slot.cchss, 101);
    EXPECT_EQ(state.free_half, 1);
    EXPECT_EQ(state.data_set_start.cchss, 2003);  // behind the extension cylinder
    EXPECT_EQ(0,
              std::memcmp(state.label_copy.data(), run_state.index_image.data() + 26 * 256, 256));
}

TEST_F(LabelScan, OnlyTheFirstPlaceOfAHead0SectorExists) {
    make_image(0);
    // Bytes 128-255 of a cylinder 0 head 0 slot are not a label place: neither an active name
    // nor a free label there counts.
    for (int s = 8; s <= 26; ++s)
        put(s, 0, active_label(("A" + std::to_string(s)).c_str(), "01001"));
    // If these bytes were read as labels, the first would make NEW a duplicate and the second
    // would give slot 9 instead of 101.
    put(8, 1, active_label("NEW", "09000"));
    put(9, 1, free_label("GHOST"));
    conversion_state state = scan("NEW     ", allocation_result::allocated);
    EXPECT_EQ(state.free_slot.cchss, 101);
    EXPECT_EQ(state.data_set_start.cchss, 1002);
}

TEST_F(LabelScan, DuplicateNames) {
    struct row {
        int cchss;
        int half;
        const char* state;
        const char* name;
        allocation_result result;
    };
    for (const row& r : {row{8, 0, "HDR1", "FOO", allocation_result::duplicate},
                         row{126, 1, "HDR1", "FOO", allocation_result::duplicate},
                         row{3126, 1, "HDR1", "FOO", allocation_result::duplicate},
                         row{9, 0, "DDR1", "FOO", allocation_result::allocated},
                         row{9, 0, "HDR1", "foo", allocation_result::allocated},
                         row{9, 0, "HDR1", "FOO1", allocation_result::allocated},
                         row{9, 0, "XDR1", "FOO", allocation_result::allocated}}) {
        make_image(3);
        put(r.cchss, r.half, make_label(r.state, r.name, "04010"));
        err.clear();
        scan("FOO     ", r.result);
        std::string expected =
            r.result == allocation_result::duplicate
                ? utf8_to_console_sjis(std::string(text::cursor_back_13) + text::duplicate_data_set)
                : "";
        EXPECT_EQ(err, expected) << r.cchss << " " << r.state << " " << r.name;
    }
}

TEST_F(LabelScan, DuplicateBehindTheFreeSlotIsFound) {
    make_image(0);
    // Place 8 is free and comes first, yet the name is in the last place: the scan may not stop at
    // the first free label.
    put(126, 1, active_label("FOO", "01010"));
    scan("FOO     ", allocation_result::duplicate);
}

TEST_F(LabelScan, FullLabelAreaEndsTheRun) {
    for (int extension_cylinders : {0, 2}) {
        make_image(extension_cylinders);
        int n = 0;
        for_each_place([&](int cchss, int half) {
            put(cchss, half, active_label(("S" + std::to_string(n++)).c_str(), "01001"));
        });
        err.clear();
        conversion_state state;
        state.of_run = &of_run;
        of_run.geometry = test::geometry();
        state.block_buffer.reset(new std::uint8_t[block_buffer_size]());
        state.data_set_name = "NEW     ";
        try {
            allocate_data_set(state, settings.extension_cylinders);
            ADD_FAILURE() << "the scan returned";
        } catch (const program_end& end) {
            EXPECT_EQ(end.code, 1);
            EXPECT_EQ(end.reason, end_reason::label_area_full);
            console_end_message(end);
        }
        EXPECT_EQ(err, utf8_to_console_sjis(std::string(text::cursor_back_13) + text::index_full));
    }
}

TEST_F(LabelScan, OneFreePlaceLeftIsFoundAtTheEnd) {
    make_image(3);
    int n = 0;
    for_each_place([&](int cchss, int half) {
        // The place left out keeps the free label from make_image and is the last in scan order,
        // so every other place is read before it.
        if (cchss != 3126 || half != 1)
            put(cchss, half, active_label(("S" + std::to_string(n++)).c_str(), "04001"));
    });
    // With 3 extension cylinders there are 71 + 3 * 104 = 383 places, of which 382 are now active.
    EXPECT_EQ(n, label_count(3) - 1);
    conversion_state state = scan("NEW     ", allocation_result::allocated);
    EXPECT_EQ(state.free_slot.cchss, 3126);
    EXPECT_EQ(state.free_half, 1);
    EXPECT_EQ(state.data_set_start.cchss, 4002);
}

// Scans one after the other over an image that changes between them, as a run's own labels
// and anything else may change it: each gives what a scan of a copy of the image, read afresh,
// gives.
TEST_F(LabelScan, ScanAfterScanReadsTheLabelsAsTheyAreNow) {
    make_image(2);
    std::mt19937 random(7);  // 32-bit draws
    std::vector<std::pair<int, int>> places;
    for_each_place([&](int cchss, int half) { places.emplace_back(cchss, half); });
    const char* names[] = {"SET0", "SET1", "SET2", "NEW", "SET3"};
    int damaged_rounds = 0;
    for (int round = 0; round < 300; ++round) {
        // A change somewhere but the last place, which stays free.
        auto [cchss, half] = places[random() % (places.size() - 1)];
        const char* name = names[random() % 5];
        char end[6];
        std::snprintf(end, sizeof end, "%02u%u%02u", static_cast<unsigned>(3 + random() % 60),
                      static_cast<unsigned>(random() % 2),
                      static_cast<unsigned>(1 + random() % 15));
        switch (random() % 6) {
            case 0:
                put(cchss, half, free_label(name));
                break;
            case 1:
                put(cchss, half, make_label("HDX1", name, end));
                break;  // neither
            case 2: {   // a beginning of extent behind its end: only its bytes change
                label l = active_label(name, end);
                std::memcpy(l.data() + beginning_of_extent_field.offset, "73001", 5);
                put(cchss, half, l);
                break;
            }
            default:
                put(cchss, half, active_label(name, end));
                break;
        }
        // Now and then a name that no label bears, so that the scan is no duplicate.
        std::string wanted =
            std::string(random() % 4 == 0 ? "FRESH" : names[random() % 5]) + "        ";
        wanted.resize(8);
        const bool duplicate = [&] {
            bool found = false;
            for_each_place([&](int c, int h) {
                disk_address p = address_at(test::geometry(), c);
                const std::uint8_t* l =
                    run_state.index_image.data() + image_slot_offset(p) + h * label_size;
                found = found || (is_active_label(l) && std::memcmp(l + data_set_name_field.offset,
                                                                    wanted.data(), 8) == 0);
            });
            return found;
        }();
        const allocation_result expected =
            duplicate ? allocation_result::duplicate : allocation_result::allocated;
        // The damaged label stops the scan the same way on either image.
        auto scan_or_stop = [&](std::int32_t& stopped_at) {
            stopped_at = -1;
            try {
                return scan(wanted.c_str(), expected);
            } catch (const program_end& stop) {
                EXPECT_EQ(stop.reason, end_reason::damaged_label);
                stopped_at = stop.position;
                return conversion_state{};
            }
        };
        std::int32_t kept_stop = -1, fresh_stop = -1;
        conversion_state kept = scan_or_stop(kept_stop);
        std::vector<std::uint8_t> copy(run_state.index_image);
        run_state.index_image.swap(copy);  // another image with the same labels
        conversion_state fresh = scan_or_stop(fresh_stop);
        run_state.index_image.swap(copy);
        ASSERT_EQ(kept_stop, fresh_stop) << round;
        // Repaired, so that the rounds go on over a scan that allocates.
        if (kept_stop >= 0) {
            for_each_place([&](int c, int h) {
                disk_address p = address_at(test::geometry(), c);
                std::uint8_t* l =
                    run_state.index_image.data() + image_slot_offset(p) + h * label_size;
                if (is_active_label(l) &&
                    check_extent(test::geometry(), l, 2).fault != extent_fault::none)
                    std::memcpy(l + beginning_of_extent_field.offset,
                                l + end_of_extent_field.offset, 5);
            });
            ++damaged_rounds;
            continue;
        }
        ASSERT_EQ(kept.data_set_start.cchss, fresh.data_set_start.cchss) << round;
        ASSERT_EQ(kept.data_set_start.size_code, fresh.data_set_start.size_code) << round;
        ASSERT_EQ(kept.free_slot.cchss, fresh.free_slot.cchss) << round;
        ASSERT_EQ(kept.free_half, fresh.free_half) << round;
        ASSERT_EQ(kept.label_copy, fresh.label_copy) << round;
    }
    EXPECT_GT(damaged_rounds, 10);
}

}  // namespace
