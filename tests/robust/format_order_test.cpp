// SPDX-License-Identifier: MIT
// The order in which /F reaches the diskette: a power loss at any moment of the format must
// leave either the old label area or the new one in force, never old data set labels beside a
// volume label that already counts other extension cylinders, nor data over extents that are
// still active.
#include <gtest/gtest.h>

#include <map>

#include "image/image_formats.h"
#include "robust/crash_model.h"
#include "robust/scenario.h"

namespace {

struct place {
    int cylinder, head, record;
};

// The sector that a write at a file offset of a D88 image lands in.
std::map<std::size_t, place> sector_offsets(const std::string& image_path) {
    std::string file = test::read_file(image_path);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    disk_image image;
    EXPECT_TRUE(image_format_named("d88")->read(bytes, image));
    std::map<std::size_t, place> offsets;
    for (const image_track& t : image.tracks)
        for (const image_sector& s : t.sectors)
            offsets[s.record_offset + 16] = {s.cylinder, s.head, s.record};
    return offsets;
}

TEST(FormatOrder, FreeLabelsThenTheVolumeLabelThenData_EachMadeDurableFirst) {
    robust::run_setup setup{"d88-F1", "d88", 256, {"/F1"}, true};
    robust::workspace w = robust::make_workspace(setup);  // holds OLD on cylinder 1
    std::map<std::size_t, place> sectors = sector_offsets(w.image);
    std::string log = w.dir + "/write.log";
    test::run_result r = robust::run_hostdisk(w, setup, {{"HOSTDISK_WRITE_LOG", log}});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The phase of each write: 0 cylinder 0 labels, 1 extension cylinder labels, 2 the volume
    // label, 3 data. Each phase must be synced before the next one begins.
    int phase = 0;
    bool synced = true;
    for (const robust::log_event& e : robust::read_write_log(log)) {
        if (e.kind == robust::event_kind::sync) synced = true;
        if (e.kind != robust::event_kind::write) continue;
        auto it = sectors.find(e.offset);
        ASSERT_NE(it, sectors.end()) << "a write at " << e.offset;
        const place& p = it->second;
        int this_phase = p.cylinder == 0 && p.head == 0 && p.record == 7 ? 2
                         : p.cylinder == 0                               ? 0
                         : p.cylinder == 1                               ? 1
                                                                         : 3;
        if (phase == 3 && this_phase < 3) this_phase = 3;  // labels of the new data sets
        SCOPED_TRACE("call " + std::to_string(e.call));
        ASSERT_GE(this_phase, phase) << "C" << p.cylinder << " H" << p.head << " R" << p.record;
        if (this_phase > phase) {
            EXPECT_TRUE(synced) << "phase " << this_phase << " begins before phase " << phase
                                << " was made durable";
            phase = this_phase;
        }
        synced = false;
    }
    EXPECT_EQ(phase, 3);
}

}  // namespace
