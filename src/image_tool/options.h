// SPDX-License-Identifier: MIT
// The arguments of a command: positional arguments and long options ("--name value" or
// "--name=value"; "--" ends the options).
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct option_definition {
    const char* name;  // with its dashes: "--force"
    bool takes_value;
    // With takes_value: the value of the option given alone ("--format", not "--format=2"),
    // which then takes no next word; nullptr when it needs its value.
    const char* value_alone = nullptr;
};

struct command_arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // name -> value ("" for a flag)
    bool help = false;                           // --help or -h
};

// Reads arguments 1 onward (argument 0 is the command's name). On a usage error prints the
// message and the hint to --help, and returns false.
bool parse_command_arguments(int argument_count, char** arguments,
                             std::span<const option_definition> definitions,
                             command_arguments& result);

// Prints a usage error about an option's value (with the hint to --help).
void report_bad_value(const char* command, const std::string& option, const std::string& value,
                      const char* expected);

// Prints a usage error and the hint to --help.
void report_usage_error(const char* command, const char* format, const std::string& value);

// Checks that the command got exactly its positional arguments: for each one missing, the
// message given for it in `missing` (in order); an extra one is refused too. False (with the
// usage error printed) when they do not fit.
bool expect_positional(const char* command, const command_arguments& args,
                       std::initializer_list<const char*> missing);

// --encoding sjis|utf-8 (or utf8, letter case aside): true in utf8 for UTF-8; utf8 keeps the
// command's default when the option is not given. False (with the usage error printed) for any
// other value.
bool read_encoding_option(const char* command, const command_arguments& args, bool& utf8);

// A data set name as put --name and rename take it, in the labels' PC code (typed in UTF-8, it
// is taken in Shift-JIS): 1 to 17 bytes, as many as the data set identifier holds; no blank,
// control byte or dot; each single-byte character one that the labels' code page writes (the
// letters a-z upper-cased, as hostdisk's MS-DOS names are), each double-byte one (a kanji)
// whole. kanji: whether it holds one. Nothing for any other.
struct data_set_name_text {
    std::string name;
    bool kanji = false;
};
std::optional<data_set_name_text> data_set_name_value(const std::string& value, int label_page);

// Says that the name holds kanji, which the labels hold byte by byte (hostdisk-image COMMAND).
void warn_kanji_name(const char* command, const std::string& sjis_name);

// The code pages of --code-page (the records', and the labels' unless --label-code-page names
// theirs); EBCDIK where none is named.
struct code_page_choice {
    std::int16_t records = 0;  // code_page_value
    std::int16_t labels = 0;
};

// --code-page and --label-code-page (where the command has it) as the command got them; false (with
// the usage error printed) for a name of no code page.
bool read_code_page_options(const char* command, const command_arguments& args,
                            code_page_choice& choice);

// --jef-order 1983|1978 (jef_order_value); false (with the usage error printed) for any other.
bool read_jef_order_option(const char* command, const command_arguments& args, std::int16_t& order);
