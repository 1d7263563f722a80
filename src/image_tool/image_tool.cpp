// SPDX-License-Identifier: MIT
#include "image_tool/image_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"

namespace {

struct command {
    const char* name;
    int (*run)(const command_arguments& args);
    const char* summary;
    const char* usage;  // the answer to --help
    std::span<const option_definition> options;
};

// One row per command.
const command commands[] = {
    {"create", run_create, image_text::create_summary, image_text::create_usage,
     create_command_options},
    {"list", run_list, image_text::list_summary, image_text::list_usage, list_command_options},
    {"extract", run_extract, image_text::extract_summary, image_text::extract_usage,
     extract_command_options},
    {"check", run_check, image_text::check_summary, image_text::check_usage, check_command_options},
    {"map", run_map, image_text::map_summary, image_text::map_usage, map_command_options},
    {"put", run_put, image_text::put_summary, image_text::put_usage, put_command_options},
    {"delete", run_delete, image_text::delete_summary, image_text::delete_usage,
     delete_command_options},
    {"undelete", run_undelete, image_text::undelete_summary, image_text::undelete_usage,
     undelete_command_options},
    {"rename", run_rename, image_text::rename_summary, image_text::rename_usage,
     rename_command_options},
    {"convert", run_convert, image_text::convert_summary, image_text::convert_usage,
     convert_command_options},
};

// The start of every command: its arguments (argument 0 its name) read by its options, --help
// answered with its usage, then the command itself.
int start_command(const command& c, int argument_count, char** arguments) {
    command_arguments args;
    if (!parse_command_arguments(argument_count, arguments, c.options, args)) return 2;
    if (args.help) {
        std::fputs(c.usage, stdout);
        return 0;
    }
    return c.run(args);
}

int show_usage(std::FILE* stream) {
    std::fputs(image_text::usage, stream);
    for (const command& c : commands)
        std::fprintf(stream, image_text::command_line, c.name, c.summary);
    std::fputs(image_text::usage_end, stream);
    return 0;
}

int noted_output_error = 0;

int run_arguments(int argument_count, char** arguments) {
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
    for (const command& c : commands)
        if (std::strcmp(name, c.name) == 0)
            return start_command(c, argument_count - 1, arguments + 1);
    std::fprintf(stderr, image_text::unknown_command, escape_control_bytes(name).c_str());
    std::fputs(image_text::try_help, stderr);
    return 2;
}

// The command that the arguments name, or nothing.
const command* command_named(int argument_count, char** arguments) {
    if (argument_count < 2) return nullptr;
    for (const command& c : commands)
        if (std::strcmp(arguments[1], c.name) == 0) return &c;
    return nullptr;
}

// "hostdisk-image" and the command, as the messages of the program as a whole begin.
std::string program_and_command(int argument_count, char** arguments) {
    const command* c = command_named(argument_count, arguments);
    return c == nullptr ? std::string(image_text::program_name)
                        : std::string(image_text::program_name) + " " + c->name;
}

// What the command wrote on standard output reached it; else (a full disk, a closed pipe) the
// message, and the command failed: a script must not take a part of the output for the whole.
bool standard_output_written(const std::string& who) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    int error = flushed ? noted_output_error : errno;
    noted_output_error = 0;
    std::fprintf(stderr, image_text::output_failed, who.c_str(),
                 error != 0 ? std::strerror(error) : image_text::reason_write_failed);
    std::clearerr(stdout);
    return false;
}

}  // namespace

int image_tool_without_memory(int argument_count, char** arguments) {
    // Nothing allocated: the command's name as it stands in the table.
    const command* c = command_named(argument_count, arguments);
    if (c == nullptr)
        std::fprintf(stderr, image_text::out_of_memory, image_text::program_name);
    else
        std::fprintf(stderr, image_text::command_out_of_memory, c->name);
    return 1;
}

void note_standard_output_error(int error) {
    if (noted_output_error == 0) noted_output_error = error;
}

int run_image_tool(int argument_count, char** arguments) {
    int code = 0;
    try {
        code = run_arguments(argument_count, arguments);
    } catch (const std::bad_alloc&) {
        close_diskette();  // as every stop of a command releases the drive
        std::fprintf(stderr, image_text::out_of_memory,
                     program_and_command(argument_count, arguments).c_str());
        code = 1;
    }
    if (!standard_output_written(program_and_command(argument_count, arguments)) && code == 0)
        code = 1;
    return code;
}
