// SPDX-License-Identifier: MIT
// hostdisk-image create: a new blank diskette, physically formatted, with the label area that
// the logical format writes (the same code, reached through the virtual drive).
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/code_pages.h"
#include "base/diskette_geometry.h"
#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/commands.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "index/volume_check.h"
#include "text/sjis.h"

namespace {

constexpr const char* command_name = "create";
constexpr std::uint8_t blank_fill = 0xE5;

struct create_request {
    std::string path;
    const diskette_type* type = &diskette_2d;
    std::int16_t sector_size = 256;
    std::int16_t extension_cylinders = 0;
    const image_format* format = nullptr;
    bool force = false;
    std::int16_t label_code_page = 0;
    std::string volume_id, owner;  // PC code; "" leaves the field blank
};

constexpr option_definition create_options[] = {
    {"--type", true},      {"--sector-size", true}, {"--extension-cylinders", true},
    {"--format", true},    {"--force", false},      {"--code-page", true},
    {"--volume-id", true}, {"--owner", true},
};

// The format that the file name's ending names (the format table's endings); else D88.
const image_format* format_of_name(const std::string& path) {
    const image_format* format = image_format_for_file_name(path);
    return format != nullptr ? format : image_format_named("d88");
}

// A VOL1 field as --volume-id or --owner gives it (UTF-8, else taken as Shift-JIS): 1 to width
// characters, each one that the label code page writes; nothing when it is none such.
std::optional<std::string> label_field_text(const std::string& value, std::size_t width, int page) {
    std::string pc;
    if (is_utf8(value)) {
        if (append_utf8_as_sjis(pc, value, "\x01") > 0) return std::nullopt;
    } else {
        pc = value;
    }
    if (pc.empty() || pc.size() > width) return std::nullopt;
    for (char c : pc)
        if (!page_writes(page, static_cast<unsigned char>(c))) return std::nullopt;
    return pc;
}

// Reads the request; false (with the message printed) on a usage error.
bool read_request(const command_arguments& args, create_request& request) {
    if (!expect_positional(command_name, args, {image_text::missing_image})) return false;
    request.path = args.positional[0];
    request.format = format_of_name(request.path);
    request.force = args.options.contains("--force");
    bool type_given = false;
    if (auto it = args.options.find("--type"); it != args.options.end()) {
        request.type = diskette_type_named(it->second);
        if (request.type == nullptr) {
            report_bad_value(command_name, it->first, it->second, image_text::type_values);
            return false;
        }
        type_given = true;
    }
    request.sector_size = request.type->default_sector_size;
    if (auto it = args.options.find("--sector-size"); it != args.options.end()) {
        const std::string& v = it->second;
        int size = 0;
        auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), size);
        if (error != std::errc{} || end != v.data() + v.size() || v[0] == '0' ||
            (data_track_of_size(diskette_types[0], size) == nullptr &&
             data_track_of_size(diskette_2d, size) == nullptr)) {
            report_bad_value(command_name, it->first, v, image_text::sector_size_values);
            return false;
        }
        // 128-byte sectors alone name the basic exchange diskette, which 2D cannot be.
        if (!type_given && data_track_of_size(diskette_2d, size) == nullptr)
            request.type = &diskette_types[0];
        if (data_track_of_size(*request.type, size) == nullptr) {
            std::fprintf(stderr, image_text::size_not_on_type,
                         std::string(request.type->name).c_str(), size,
                         request.type->data_fm ? image_text::sizes_fm : image_text::sizes_2d);
            std::fprintf(stderr, image_text::try_command_help, command_name);
            return false;
        }
        request.sector_size = static_cast<std::int16_t>(size);
    }
    if (auto it = args.options.find("--extension-cylinders"); it != args.options.end()) {
        const std::string& v = it->second;
        if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
            report_bad_value(command_name, it->first, v, image_text::extension_values);
            return false;
        }
        request.extension_cylinders = static_cast<std::int16_t>(v[0] - '0');
    }
    if (auto it = args.options.find("--format"); it != args.options.end()) {
        request.format = image_format_named(it->second);
        if (request.format == nullptr) {
            report_bad_value(command_name, it->first, it->second, image_text::format_values);
            return false;
        }
    }
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return false;
    request.label_code_page = pages.labels;
    for (auto [option, width, field] :
         {std::tuple{"--volume-id", vol1_volume_identifier.width, &request.volume_id},
          std::tuple{"--owner", vol1_owner_identifier.width, &request.owner}}) {
        auto it = args.options.find(option);
        if (it == args.options.end()) continue;
        std::optional<std::string> text = label_field_text(it->second, width, pages.labels);
        if (!text) {
            report_bad_value(command_name, it->first, it->second,
                             image_text::formatted(image_text::label_field_values, width,
                                                   code_page_info_of(pages.labels).name)
                                 .c_str());
            return false;
        }
        *field = *text;
    }
    if (request.extension_cylinders > 0 && (request.type->kind != diskette_kind::two_d ||
                                            request.sector_size != extension_sector_size)) {
        std::fputs(image_text::extensions_need_256, stderr);
        std::fprintf(stderr, image_text::try_command_help, command_name);
        return false;
    }
    return true;
}

// The blank diskette in a new image beside the target (host_begin_new_file: without a name
// until it is complete where the file system allows it, so that a create killed on the way
// leaves nothing): every track of the IBM layout, data sectors filled with 0xE5 (the
// traditional formatter's fill), each sector in full so that the label area is written in
// place. Only its owner may read and write it until it is complete (the drive that writes the
// label area opens it for writing whatever mode it is to have). False with errno set when it
// cannot be made.
bool write_blank_image(const std::string& target, const create_request& request,
                       host_new_file& image) {
    image = host_begin_new_file(target);
    if (!image.file.is_open()) return false;
    std::vector<std::uint8_t> bytes = request.format->write(
        blank_diskette(*request.type, request.sector_size, blank_fill), sector_storage::full);
    if (host_fill_new_file(image, 0600, bytes)) return true;
    int error = errno != 0 ? errno : EIO;
    host_discard_new_file(image);
    errno = error;
    return false;
}

// The volume identifier and the owner into the VOL1 label that the logical format wrote.
void write_volume_fields(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                         const create_request& request) {
    std::uint8_t label[1024] = {};  // room for a sector of any size
    const disk_address position = address_at(geometry, vol1_sector);
    read_sector(drives, geometry, drive, position, label);
    labels_to_pc(label, label_size, request.label_code_page);
    for (auto [field, text] : {std::pair{vol1_volume_identifier, &request.volume_id},
                               std::pair{vol1_owner_identifier, &request.owner}})
        if (!text->empty())
            std::memcpy(label + field.offset, text->data(), std::min(text->size(), field.width));
    labels_to_ebcdic(label, label_size, request.label_code_page);
    write_sectors(drives, geometry, drive, position, label, 1);
}

// Writes the label area onto the blank image through the virtual drive, exactly as the
// logical format of hostdisk /F does, and reads its volume label back.
bool write_label_area(const std::string& image, int drive, const create_request& request) {
    floppy_drives drives;  // the drives of this format alone
    bound_drive bound(drives, drive, image);
    bool written = false;
    try {
        auto number = static_cast<std::int16_t>(drive);
        const disk_geometry geometry = geometry_of(*request.type, request.sector_size);
        std::vector<std::uint8_t> mirror(index_image_size(request.extension_cylinders));
        format_index_cylinder(drives, geometry, number, request.sector_size,
                              request.extension_cylinders, mirror.data(), request.label_code_page);
        if (!request.volume_id.empty() || !request.owner.empty())
            write_volume_fields(drives, geometry, number, request);
        flush_sectors(drives, number);
        std::int16_t size = 0, extensions = 0;
        const diskette_type& recorded = recorded_diskette_type(drives, number);
        std::uint8_t label[label_size];
        read_sector(drives, geometry, number, address_at(geometry, vol1_sector), label);
        labels_to_pc(label, label_size, request.label_code_page);
        check_volume_label_of_type(recorded, label, size, extensions);
        written = &recorded == request.type && size == request.sector_size &&
                  extensions == request.extension_cylinders;
    } catch (const program_end&) {
        written = false;
    }
    return written;
}

// Whether the file at path has other names (hard links): a new file put in its place would
// leave them with the old one.
bool has_other_links(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_nlink > 1;
}

// The mode of the new image: that of the file it replaces, else that of a new file.
mode_t mode_for(const std::string& target) {
    struct stat st {};
    return stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : host_new_file_mode();
}

// Gives the finished image its mode and its name in one step: a link that fails when the name
// exists (a file that appeared meanwhile is kept), or with force a rename over the regular
// file, whose mode it keeps; an image that a run holds is not taken away from under it, nor one
// with other names. Returns 0 or an errno value (EMLINK: other names).
int put_in_place(host_new_file& image, const std::string& target, bool force) {
    if (force && host_locked_by_a_run(target)) return EBUSY;
    if (force && has_other_links(target)) return EMLINK;
    if (fchmod(image.file.fd, force ? mode_for(target) : host_new_file_mode()) != 0) return errno;
    return host_name_new_file(image, target, !force);
}

int fail_creating(const std::string& path, int error) {
    std::fprintf(stderr, image_text::cannot_create, escape_control_bytes(path).c_str(),
                 error == ENOTSUP  ? image_text::only_regular_files
                 : error == EMLINK ? image_text::has_other_links
                                   : std::strerror(error));
    return 1;
}

int create_image(const create_request& request) {
    std::string target;
    bool exists = false;
    int found = host_replacement_target(request.path, target, exists);
    if (exists && !request.force) {
        std::fprintf(stderr, image_text::image_exists, escape_control_bytes(request.path).c_str());
        return 1;
    }
    if (found != 0) return fail_creating(request.path, found);
    if (exists && has_other_links(target)) return fail_creating(request.path, EMLINK);
    int drive = free_drive();  // the tool binds no other letter
    host_remove_stale_temporaries(target);
    host_new_file image;
    if (!write_blank_image(target, request, image)) return fail_creating(request.path, errno);
    if (!write_label_area(image.path(), drive, request)) {
        host_discard_new_file(image);
        std::fprintf(stderr, image_text::label_area_failed,
                     escape_control_bytes(request.path).c_str());
        return 1;
    }
    if (int error = put_in_place(image, target, request.force); error != 0) {
        host_discard_new_file(image);
        if (error == EEXIST) {
            std::fprintf(stderr, image_text::image_exists,
                         escape_control_bytes(request.path).c_str());
            return 1;
        }
        return fail_creating(request.path, error);
    }
    host_sync_directory_of(target);
    std::printf(image_text::created, escape_control_bytes(request.path).c_str(),
                format_shown_name(*request.format).c_str(), std::string(request.type->name).c_str(),
                request.sector_size, request.extension_cylinders,
                label_count_of(*request.type, request.extension_cylinders));
    return 0;
}

}  // namespace

constinit const std::span<const option_definition> create_command_options = create_options;

int run_create(const command_arguments& args) {
    create_request request;
    if (!read_request(args, request)) return 2;
    return create_image(request);
}
