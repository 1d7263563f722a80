/*
 * Picks a command by the first argument, hands it the remaining arguments and returns its exit
 * code unchanged. The same table serves the lookup and the command list in the help, so a new row
 * shows up in both. Help and version go to stdout with code 0; a missing or unknown command goes
 * to stderr with code 2.
 */
#include "image_tool/image_tool.h"

#include <cstdio>
#include <cstring>

#include "image_tool/commands.h"
#include "image_tool/texts.h"

namespace {

struct command {
    const char* name;
    int (*run)(int argument_count, char** arguments);
    const char* summary;
};

// One row per command.
constexpr command commands[] = {
    {"create", run_create, image_text::create_summary},
    {"list", run_list, image_text::list_summary},
    {"extract", run_extract, image_text::extract_summary},
    {"check", run_check, image_text::check_summary},
    {"map", run_map, image_text::map_summary},
    {"put", run_put, image_text::put_summary},
};

int show_usage(std::FILE* stream) {
    std::fputs(image_text::usage, stream);
    for (const command& c : commands)
        std::fprintf(stream, image_text::command_line, c.name, c.summary);
    std::fputs(image_text::usage_end, stream);
    return 0;
}

}  // namespace

int run_image_tool(int argument_count, char** arguments) {
    if (argument_count < 2) {
        std::fputs(image_text::no_command, stderr);
        std::fputs(image_text::try_help, stderr);
        return 2;
    }
    const char* name = arguments[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) return show_usage(stdout);
    if (std::strcmp(name, "--version") == 0) {
        std::fputs(image_text::version, stdout);
        return 0;
    }
    // The command sees its own name as argument 0: "list a.img" arrives there with a count of 2.
    for (const command& c : commands)
        if (std::strcmp(name, c.name) == 0) return c.run(argument_count - 1, arguments + 1);
    std::fprintf(stderr, image_text::unknown_command, name);
    std::fputs(image_text::try_help, stderr);
    return 2;
}
