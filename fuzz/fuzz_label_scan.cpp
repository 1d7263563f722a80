// SPDX-License-Identifier: MIT
// The label scan on any index image: a free label area with labels written over it from the
// input. Checked against a scan of its own over every label place: a duplicate name is
// refused, a full index ends the run, so does an active label whose extent is damaged and a
// start outside the data area, and otherwise the first free label is taken and the data set
// starts behind every active extent and end of data and never inside the label cylinders.
//
// Input: choices (sector size, extension cylinders), the data set name (8 bytes), then
// patches: offset in the image (2 bytes), length, bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "convert/allocation.h"
#include "convert/conversion_state.h"
#include "disk/disk_address.h"
#include "disk/run.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "support.h"

namespace {

// The run of the latest input: its settings and buffers.
run fuzz_run;
run_state_record& run_state = fuzz_run.state;

constexpr std::size_t slot_size = 256;
constexpr std::size_t slots_per_cylinder = 52;

struct label_place {
    std::size_t offset;  // in the index image
    std::int32_t cchss;
};

// Every label place in the order of the labels.
std::vector<label_place> label_places(int extension_cylinders) {
    std::vector<label_place> places;
    for (int cylinder = 0; cylinder <= extension_cylinders; ++cylinder)
        for (int head = 0; head < 2; ++head)
            for (int sector = cylinder == 0 && head == 0 ? first_label_sector : 1; sector <= 26;
                 ++sector) {
                std::size_t slot =
                    static_cast<std::size_t>((cylinder * 2 + head) * 26 + sector - 1);
                std::int32_t cchss = cylinder * 1000 + head * 100 + sector;
                places.push_back({slot * slot_size, cchss});
                if (cylinder > 0 || head == 1)
                    places.push_back({slot * slot_size + label_size, cchss});
            }
    return places;
}

bool label_is(const std::uint8_t* label, const char* state) {
    return std::memcmp(label + label_state.offset, state, label_state.width) == 0;
}

void check_scan(const conversion_state& state, int extension_cylinders, bool duplicate, bool ended,
                end_reason reason) {
    const std::uint8_t* image = run_state.index_image.data();
    std::vector<label_place> places = label_places(extension_cylinders);
    bool name_active = false;
    const label_place* first_free = nullptr;
    for (const label_place& p : places) {
        const std::uint8_t* label = image + p.offset;
        if (label_is(label, "HDR") &&
            std::memcmp(label + data_set_name_field.offset, state.data_set_name.data(), 8) == 0)
            name_active = true;
        if (label_is(label, "DDR") && first_free == nullptr) first_free = &p;
    }
    fuzz::check(duplicate == name_active, "a duplicate exactly when the name is active");
    if (duplicate) return;
    // A damaged active label stops the scan wherever it lies: nothing may be placed behind it.
    const int size = fuzz_run.geometry.sector_size;
    bool damaged = false;
    for (const label_place& p : places) {
        const std::uint8_t* label = image + p.offset;
        if (label_is(label, "HDR") && fuzz::extent_is_damaged(label, size, extension_cylinders))
            damaged = true;
    }
    // The start steps behind every active end of extent at or behind it, in label order; it
    // lies outside the data area when the end it last stepped behind is no sector of the
    // diskette, or the last sector of the data area.
    std::int32_t first_data = first_data_sector(extension_cylinders);
    std::int32_t start = first_data;
    bool outside = false;
    for (const label_place& p : places) {
        const std::uint8_t* label = image + p.offset;
        std::int32_t end = label_end_of_extent(label);
        if (!label_is(label, "HDR") || end < start) continue;
        int cylinder = end / 1000, head = end / 100 % 10, sector = end % 100;
        int per_track = cylinder == 0 || size == 256 ? 26 : size == 512 ? 15 : 8;
        outside = cylinder > 74 || head > 1 || sector < 1 || sector > per_track ||
                  (cylinder == 74 && head == 1 && sector == per_track);
        if (++sector > per_track) {
            sector = 1;
            if (++head > 1) {
                head = 0;
                ++cylinder;
            }
        }
        start = (cylinder * 10 + head) * 100 + sector;
    }
    fuzz::check(ended == (first_free == nullptr || damaged || outside),
                "the end exactly when no label is free, a label is damaged or the start lies "
                "outside the data area");
    if (ended) {
        end_reason expected = first_free == nullptr ? end_reason::label_area_full
                              : damaged             ? end_reason::damaged_label
                                                    : end_reason::disk_full;
        fuzz::check(reason == expected, "INDEX FULL before a damaged label before disk full");
        return;
    }
    fuzz::check(state.free_slot.cchss == first_free->cchss, "the first free label's sector");
    fuzz::check(
        first_free->offset % slot_size == static_cast<std::size_t>(state.free_half) * label_size,
        "the first free label's half");
    fuzz::check(std::memcmp(state.label_copy.data(),
                            image + first_free->offset - state.free_half * label_size,
                            label_sector_size) == 0,
                "the copy of the free label's sector");
    fuzz::check(state.data_set_start.cchss >= first_data && state.data_set_start.cchss < 75001,
                "the data set starts in the data area");
    for (const label_place& p : places) {
        const std::uint8_t* label = image + p.offset;
        if (!label_is(label, "HDR")) continue;
        std::int32_t end = label_end_of_extent(label);
        fuzz::check(end < first_data || state.data_set_start.cchss > end,
                    "the data set starts behind every active extent");
        // Every active label is sound here: its positions are numbers.
        std::int32_t beginning = 0, end_of_data = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            beginning = beginning * 10 + (label[beginning_of_extent_field.offset + i] - '0');
            end_of_data = end_of_data * 10 + (label[end_of_data_field.offset + i] - '0');
        }
        fuzz::check(state.data_set_start.cchss >= end_of_data,
                    "the data set starts at or behind every end of data");
        fuzz::check(state.data_set_start.cchss < beginning || state.data_set_start.cchss > end,
                    "the data set starts inside no active extent");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::uint8_t choices = in.take_u8();
    static constexpr std::int16_t sizes[] = {256, 512, 1024};
    std::int16_t sector_size = sizes[choices % 3];
    int extension_cylinders = sector_size == 256 ? choices / 3 % 4 : 0;
    auto name = in.take(8);

    fuzz_run = run{};
    fuzz_run.geometry = geometry_of_sector_size(sector_size);
    std::size_t image_size =
        static_cast<std::size_t>(extension_cylinders + 1) * slots_per_cylinder * slot_size;
    run_state.index_image.assign(image_size, ' ');
    for (const label_place& p : label_places(extension_cylinders))
        std::memcpy(run_state.index_image.data() + p.offset, "DDR1", 4);
    while (in.size > 0) {
        std::size_t offset = in.take_u16() % image_size;
        auto bytes = in.take(std::min<std::size_t>(in.take_u8(), image_size - offset));
        std::memcpy(run_state.index_image.data() + offset, bytes.data(), bytes.size());
    }

    conversion_state state;
    state.of_run = &fuzz_run;
    state.block_buffer.reset(new std::uint8_t[block_buffer_size]());
    state.data_set_name.assign(name.begin(), name.end());
    state.data_set_name.resize(8, ' ');
    bool duplicate = false, ended = false;
    end_reason reason = end_reason::unspecified;
    try {
        duplicate = allocate_data_set(state, static_cast<std::int16_t>(extension_cylinders)) ==
                    allocation_result::duplicate;
    } catch (const program_end& end) {
        fuzz::check(end.code == 1, "INDEX FULL and disk full end with exit code 1");
        ended = true;
        reason = end.reason;
    }
    check_scan(state, extension_cylinders, duplicate, ended, reason);
    return 0;
}
