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
#include "platform/program_end.h"

namespace {

constexpr const char* command_name = "create";

enum class image_kind { d88, imd };

struct create_request {
    std::string path;
    std::int16_t sector_size = 256;
    std::int16_t extension_cylinders = 0;
    image_kind kind = image_kind::d88;
    bool force = false;
};

constexpr option_spec create_options[] = {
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
    return 1;
}
