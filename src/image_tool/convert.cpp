// SPDX-License-Identifier: MIT
// hostdisk-image convert: the diskette of one image in an image of another container, sector
// for sector, or nothing when the target would lose any of it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "host/host_file.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/commands.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"

namespace {

// Copies the diskette in one image file into a new image file of another container, and only if
// nothing is lost. run_convert chooses the target format, read_diskette parses the source into a
// disk_image, target_bytes builds the new file in memory, and write_image puts it on disk. Before
// anything is written to disk, the new bytes are parsed again with the target's own reader and
// compared with the source by first_loss. Each step prints its own message on failure, so
// run_convert only passes the exit code on.
constexpr const char* command_name = "convert";

constexpr option_definition convert_options[] = {
    {"--format", true},
};

// Cylinder 5, head 1, record 3 gives "05103". Numbers too wide for the buffer are cut off by
// snprintf, not written past its end.
std::string position_text(int cylinder, int head, int record) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d%d%02d", cylinder, head, record);
    return text;
}

std::string track_text(const image_track& t) {
    return image_text::formatted(image_text::convert_track, t.cylinder, t.head);
}

// These are the numbers recorded in the sector's ID, which are kept apart from the cylinder and
// head of the track that holds it.
std::string id_text(const image_sector& s) {
    return std::to_string(s.cylinder) + " " + std::to_string(s.head) + " " +
           std::to_string(s.record) + " " + std::to_string(s.size_code);
}

// What of the sector a copy lost: "" nothing.
std::string sector_loss(const image_sector& a, const image_sector& b) {
    // The first difference found is the one reported, so the tests go from the identity of the
    // sector to its content. A changed ID prints both IDs, since either could be the surprising
    // one.
    if (a.cylinder != b.cylinder || a.head != b.head || a.record != b.record ||
        a.size_code != b.size_code)
        return image_text::formatted(image_text::convert_lost_id, id_text(a).c_str(),
                                     id_text(b).c_str());
    if (a.mode != b.mode) return image_text::convert_lost_recording;
    // From here on the two sides are known to differ, so the source's flag alone tells the
    // direction: set means the copy dropped it, clear means the copy gained it.
    if (a.has_data != b.has_data)
        return a.has_data ? image_text::convert_lost_data_field : image_text::convert_lost_no_data;
    if (a.deleted != b.deleted)
        return a.deleted ? image_text::convert_lost_deleted_mark
                         : image_text::convert_lost_not_deleted;
    if (a.data_error != b.data_error)
        return a.data_error ? image_text::convert_lost_data_error
                            : image_text::convert_lost_sound_data;
    if (a.data != b.data) return image_text::convert_lost_data;
    return "";
}

// The first thing of the diskette `from` that `to` (the same diskette written and read back
// in another container) does not hold as it was: "" when every track and sector is the same.
// Tracks are compared by their position; a track without sectors is no track.
std::string first_loss(const disk_image& from, const disk_image& to) {
    // Maps cylinder and head to the track in `to`. The pointers hold because `to` is not changed
    // during the call.
    std::map<std::pair<int, int>, const image_track*> written;
    for (const image_track& t : to.tracks)
        if (!t.sectors.empty()) written[{t.cylinder, t.head}] = &t;
    std::size_t tracks = 0;
    for (const image_track& t : from.tracks) {
        if (t.sectors.empty()) continue;
        ++tracks;
        auto found = written.find({t.cylinder, t.head});
        if (found == written.end())
            return image_text::formatted(image_text::convert_would_be_lost, track_text(t).c_str());
        const image_track& u = *found->second;
        if (u.data_rate != t.data_rate)
            return image_text::formatted(image_text::convert_would_lose_rate,
                                         track_text(t).c_str());
        // Sectors are compared by their place in the track, so their order counts too: records 1,
        // 3, 2 in the copy of a track with 1, 2, 3 fail at the second sector with a changed ID.
        for (std::size_t i = 0; i < t.sectors.size(); ++i) {
            const image_sector& s = t.sectors[i];
            // The place, counted from 1, is named beside the record number because a track may
            // hold the same record number twice.
            std::string sector = image_text::formatted(
                image_text::convert_sector, position_text(t.cylinder, t.head, s.record).c_str(),
                i + 1, track_text(t).c_str());
            if (i >= u.sectors.size())
                return image_text::formatted(image_text::convert_would_be_lost, sector.c_str());
            std::string lost = sector_loss(s, u.sectors[i]);
            if (!lost.empty())
                return image_text::formatted(image_text::convert_sector_would_lose, sector.c_str(),
                                             lost.c_str());
        }
        // The loop has returned already if the copy has fewer sectors, so a difference here means
        // extra ones at the end.
        if (u.sectors.size() != t.sectors.size())
            return image_text::formatted(image_text::convert_would_gain_sectors,
                                         track_text(t).c_str());
    }
    // Each source track was found above, so with every position used once, a different count means
    // that the target holds a track the source lacks.
    if (written.size() != tracks) return image_text::convert_would_gain_tracks;
    return "";
}

int cannot_read(const std::string& path, const std::string& why) {
    std::fprintf(stderr, image_text::convert_cannot_read, escape_control_bytes(path).c_str(),
                 why.c_str());
    return 1;
}

// Reads the diskette of the image at path whole; 0, or the exit code with the message said.
int read_diskette(const std::string& path, const image_format*& format, disk_image& image) {
    // Asked before any byte is read, so that an image in use is refused instead of copied halfway
    // through a change.
    if (host_locked_by_a_run(path)) return cannot_read(path, image_text::convert_in_use);
    file_bytes bytes;
    if (!read_image_file(path, bytes)) {
        // An errno of 0 would make strerror describe a success, so EIO takes its place.
        int error = errno != 0 ? errno : EIO;
        return cannot_read(path,
                           std::string(image_text::reason_cannot_open) + std::strerror(error));
    }
    format = recognise_image(bytes);
    // The content alone decides the source format. The file name serves only to explain a refusal:
    // first comes the text of a format that knows the bytes as damaged, then that of the format
    // the name suggests, then a general one.
    if (format == nullptr || !format->read(bytes, image)) {
        const image_format* damaged = damaged_image_format(bytes);
        const image_format* named = image_format_for_file_name(path);
        std::string why = damaged != nullptr ? std::string(damaged->damaged_text)
                          : named != nullptr && named->not_this_text != nullptr
                              ? named->not_this_text(bytes)
                              : image_text::reason_not_ready;
        return cannot_read(path, why);
    }
    // A reader can succeed and still mark the image as damaged; such an image is refused as well.
    if (image.damaged) return cannot_read(path, image_text::convert_damaged);
    return 0;
}

// The bytes of the diskette in the target's container; false (with the message said) when the
// target would lose any of it.
bool target_bytes(const std::string& out, const image_format& target, const disk_image& image,
                  std::vector<std::uint8_t>& bytes) {
    // A format without cannot_hold goes straight to the read-back test. Each later step runs only
    // while `lost` is empty, so the first reason found is the one printed, and the bytes are of
    // use only when the result is true.
    std::string lost = target.cannot_hold != nullptr ? target.cannot_hold(image) : "";
    // Every sector in full: later writes go into the file in place.
    if (lost.empty()) bytes = target.write(image, sector_storage::full);
    disk_image again;
    if (lost.empty() && !target.read(bytes, again)) lost = image_text::convert_would_not_read;
    // `again` was filled from the bytes just made, so this covers the target's writer and reader
    // together.
    if (lost.empty()) lost = first_loss(image, again);
    if (lost.empty()) return true;
    std::fprintf(stderr, image_text::convert_would_lose, escape_control_bytes(out).c_str(),
                 format_shown_name(target).c_str(), lost.c_str());
    return false;
}

// The new image at out, whole or not at all (a file without a name until it is complete).
int write_image(const std::string& out, const std::vector<std::uint8_t>& bytes) {
    auto failed = [&](int error) {
        std::fprintf(stderr, image_text::convert_cannot_write, escape_control_bytes(out).c_str(),
                     std::strerror(error));
        return 1;
    };
    struct stat st {};
    // lstat does not follow links, so even a symbolic link that points nowhere counts as an
    // existing file. Convert never replaces one; there is no option for it.
    if (lstat(out.c_str(), &st) == 0) {
        std::fprintf(stderr, image_text::convert_exists, escape_control_bytes(out).c_str());
        return 1;
    }
    host_new_file image = host_begin_new_file(out);
    if (!image.file.is_open()) return failed(errno != 0 ? errno : EIO);
    if (!host_fill_new_file(image, host_new_file_mode(), bytes)) {
        // errno is saved first, because discarding the file may change it.
        int error = errno != 0 ? errno : EIO;
        host_discard_new_file(image);
        return failed(error);
    }
    // The last argument asks for a step that fails when the name exists. This catches a file that
    // appeared after the lstat above, and EEXIST then gives the same message as that test.
    if (int error = host_name_new_file(image, out, true); error != 0) {
        host_discard_new_file(image);
        if (error == EEXIST) {
            std::fprintf(stderr, image_text::convert_exists, escape_control_bytes(out).c_str());
            return 1;
        }
        return failed(error);
    }
    // Comes last, because the directory has no entry for the image until it is named.
    host_sync_directory_of(out);
    return 0;
}

}  // namespace

constinit const std::span<const option_definition> convert_command_options = convert_options;

int run_convert(const command_arguments& args) {
    if (!expect_positional(command_name, args, {image_text::missing_in, image_text::missing_out}))
        return 2;
    const std::string& in = args.positional[0];
    const std::string& out = args.positional[1];
    // The ending of the output name picks the format, D88 is the fallback, and --format overrides
    // both. An unknown --format value ends with 2 before any file is touched.
    const image_format* target = image_format_for_file_name(out);
    if (target == nullptr) target = image_format_named("d88");
    if (auto it = args.options.find("--format"); it != args.options.end()) {
        target = image_format_named(it->second);
        if (target == nullptr) {
            report_bad_value(command_name, it->first, it->second, image_text::format_values);
            return 2;
        }
    }
    const image_format* source = nullptr;
    disk_image image;
    // Code 0 also means that `source` is set, which the final message relies on when it
    // dereferences it.
    if (int code = read_diskette(in, source, image); code != 0) return code;
    std::vector<std::uint8_t> bytes;
    if (!target_bytes(out, *target, image, bytes)) return 1;
    if (int code = write_image(out, bytes); code != 0) return code;
    int tracks = 0, sectors = 0;
    for (const image_track& t : image.tracks) {
        // Adds 1 only for a track with sectors, the same rule as in first_loss: 80 tracks of which
        // 3 are empty count as 77.
        tracks += !t.sectors.empty();
        sectors += static_cast<int>(t.sectors.size());
    }
    std::printf(image_text::converted, escape_control_bytes(out).c_str(),
                format_shown_name(*target).c_str(), escape_control_bytes(in).c_str(),
                format_shown_name(*source).c_str(), tracks, sectors);
    return 0;
}
