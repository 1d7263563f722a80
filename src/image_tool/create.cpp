// hostdisk-image create: a new blank diskette, physically formatted, with the label area that
// the logical format writes (the same code, reached through the virtual drive).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "driver/settings.h"
#include "image_tool/commands.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "index/volume_check.h"
#include "platform/bios.h"
#include "platform/floppy.h"
#include "platform/host_file.h"
#include "platform/program_end.h"

namespace {

constexpr const char* command_name = "create";
constexpr std::uint8_t blank_fill = 0xE5;

enum class image_kind { d88, imd };

struct create_request {
    std::string path;
    std::int16_t sector_size = 256;
    std::int16_t extension_cylinders = 0;
    image_kind kind = image_kind::d88;
    bool force = false;
};

constexpr option_definition create_options[] = {
    {"--sector-size", true},
    {"--extension-cylinders", true},
    {"--format", true},
    {"--force", false},
};

std::string lower_case(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The format named by the file's extension: .d88, .d77, .88d D88; .imd IMD; else D88.
image_kind kind_of_name(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return image_kind::d88;
    return lower_case(path.substr(dot)) == ".imd" ? image_kind::imd : image_kind::d88;
}

// Reads the request; false (with the message printed) on a usage error.
bool read_request(const command_arguments& args, create_request& request) {
    if (args.positional.empty()) {
        report_usage_error(command_name, image_text::missing_image, "");
        return false;
    }
    if (args.positional.size() > 1) {
        report_usage_error(command_name, image_text::extra_argument, args.positional[1]);
        return false;
    }
    request.path = args.positional[0];
    request.kind = kind_of_name(request.path);
    request.force = args.options.contains("--force");
    if (auto it = args.options.find("--sector-size"); it != args.options.end()) {
        const std::string& v = it->second;
        if (v != "256" && v != "512" && v != "1024") {
            report_bad_value(command_name, it->first, v, image_text::sector_size_values);
            return false;
        }
        request.sector_size = static_cast<std::int16_t>(std::stoi(v));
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
        std::string v = lower_case(it->second);
        if (v != "d88" && v != "imd") {
            report_bad_value(command_name, it->first, it->second, image_text::format_values);
            return false;
        }
        request.kind = v == "imd" ? image_kind::imd : image_kind::d88;
    }
    if (request.extension_cylinders > 0 && request.sector_size != 256) {
        std::fputs(image_text::extensions_need_256, stderr);
        std::fprintf(stderr, image_text::try_command_help, command_name);
        return false;
    }
    return true;
}

// A temporary file beside the image (the same file system, so that a rename replaces the
// image in one step). Empty when it cannot be made; errno tells why.
std::string make_temporary_beside(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            dir + "." + name + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    return "";
}

// The blank diskette: every track of the IBM layout, data sectors filled with 0xE5 (the
// traditional formatter's fill). False with errno set when it cannot be written.
bool write_blank_image(const std::string& path, const create_request& request) {
    int error = physical_format(path, request.kind == image_kind::imd ? "imd" : "d88",
                                request.sector_size, blank_fill, true);
    errno = error;
    return error == 0;
}

// The number of a drive letter that no HOSTDISK_ variable binds (from P down), -1 if none.
int unbound_drive() {
    for (int drive = 15; drive >= 0; --drive) {
        std::string name = std::string("HOSTDISK_") + static_cast<char>('A' + drive);
        const char* value = std::getenv(name.c_str());
        if (value == nullptr || *value == '\0') return drive;
    }
    return -1;
}

// Writes the label area onto the blank image through the virtual drive, exactly as the
// logical format of hostdisk /F does, and reads its volume label back.
bool write_label_area(const std::string& image, int drive, const create_request& request) {
    std::string variable = std::string("HOSTDISK_") + static_cast<char>('A' + drive);
    setenv(variable.c_str(), image.c_str(), 1);
    bool written = false;
    try {
        auto number = static_cast<std::int16_t>(drive);
        set_geometry_sector_size(request.sector_size);
        std::vector<std::uint8_t> mirror(static_cast<std::size_t>(request.extension_cylinders + 1) *
                                         52 * 256);
        format_index_cylinder(number, request.sector_size, request.extension_cylinders,
                              mirror.data());
        flush_sectors(number);
        std::int16_t size = 0, extensions = 0;
        check_volume_label(number, size, extensions);
        written = size == request.sector_size && extensions == request.extension_cylinders;
    } catch (const program_end&) {
        written = false;
    }
    bios_release_drives();
    unsetenv(variable.c_str());
    return written;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Moves the finished image to its name in one step: a link that fails when the name exists
// (a file that appeared meanwhile is kept), or with force a rename over it.
bool put_in_place(const std::string& temporary, const std::string& path, bool force) {
    if (force) {
        // An image that a run holds is not taken away from under it.
        host_file existing(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (existing.is_open() && !host_lock(existing)) {
            errno = EBUSY;
            return false;
        }
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (link(temporary.c_str(), path.c_str()) != 0) return false;
    unlink(temporary.c_str());
    return true;
}

int fail_creating(const std::string& path, const std::string& temporary, int error) {
    if (!temporary.empty()) unlink(temporary.c_str());
    std::fprintf(stderr, image_text::cannot_create, path.c_str(), std::strerror(error));
    return 1;
}

int create_image(const create_request& request) {
    if (!request.force && exists(request.path)) {
        std::fprintf(stderr, image_text::image_exists, request.path.c_str());
        return 1;
    }
    int drive = unbound_drive();
    if (drive < 0) {
        std::fputs(image_text::no_free_drive, stderr);
        return 1;
    }
    std::string temporary = make_temporary_beside(request.path);
    if (temporary.empty()) return fail_creating(request.path, temporary, errno);
    if (!write_blank_image(temporary, request))
        return fail_creating(request.path, temporary, errno);
    if (!write_label_area(temporary, drive, request)) {
        unlink(temporary.c_str());
        std::fprintf(stderr, image_text::label_area_failed, request.path.c_str());
        return 1;
    }
    if (!put_in_place(temporary, request.path, request.force)) {
        int error = errno;
        unlink(temporary.c_str());
        if (error == EEXIST) {
            std::fprintf(stderr, image_text::image_exists, request.path.c_str());
            return 1;
        }
        return fail_creating(request.path, "", error);
    }
    std::printf(image_text::created, request.path.c_str(),
                request.kind == image_kind::imd ? "IMD" : "D88", request.sector_size,
                request.extension_cylinders, label_count(request.extension_cylinders));
    return 0;
}

}  // namespace

int run_create(int argument_count, char** arguments) {
    command_arguments args;
    if (!parse_command_arguments(argument_count, arguments, create_options, args)) return 2;
    if (args.help) {
        std::fputs(image_text::create_usage, stdout);
        return 0;
    }
    create_request request;
    if (!read_request(args, request)) return 2;
    return create_image(request);
}
