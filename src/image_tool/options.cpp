// SPDX-License-Identifier: MIT
#include "image_tool/options.h"

#include <cstdio>

#include "base/ascii_letters.h"
#include "base/code_pages.h"
#include "console/console.h"
#include "image_tool/texts.h"
#include "index/labels.h"
#include "text/sjis.h"

namespace {

// Turns a command's words into positional arguments and an option map, then checks the option
// values that commands have in common. parse_command_arguments runs first and knows only names and
// whether they take a value; the read functions later look their option up in the map and convert
// its text. Refusals go to standard error with a hint to the command's help, and come back as
// false. data_set_name_value is the exception: it returns nothing and leaves the message to its
// caller.
const option_definition* find_definition(std::span<const option_definition> definitions,
                                         const std::string& name) {
    for (const option_definition& definition : definitions)
        if (name == definition.name) return &definition;
    return nullptr;
}

void print_try_help(const char* command) {
    std::fprintf(stderr, image_text::try_command_help, command);
}

}  // namespace

// The format receives the command and then the escaped value. A message that needs no value may
// leave it out, since fprintf ignores surplus arguments; callers then pass an empty string.
void report_usage_error(const char* command, const char* format, const std::string& value) {
    std::fprintf(stderr, format, command, escape_control_bytes(value).c_str());
    print_try_help(command);
}

void report_bad_value(const char* command, const std::string& option, const std::string& value,
                      const char* expected) {
    std::fprintf(stderr, image_text::bad_value, command, escape_control_bytes(value).c_str(),
                 escape_control_bytes(option).c_str(), expected);
    print_try_help(command);
}

// Stops at the first error, with the words before it already stored in result.
bool parse_command_arguments(int argument_count, char** arguments,
                             std::span<const option_definition> definitions,
                             command_arguments& result) {
    const char* command = arguments[0];
    bool options_ended = false;
    for (int i = 1; i < argument_count; ++i) {
        std::string argument = arguments[i];
        // A lone "-" is too short to be an option and stays positional, which lets put take it for
        // standard input.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            result.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Parsing goes on after a help request, so an unknown option later in the line still
        // fails.
        if (argument == "--help" || argument == "-h") {
            result.help = true;
            continue;
        }
        std::size_t equals = argument.find('=');
        // Without an equals sign, find gives npos and substr returns the whole word.
        std::string name = argument.substr(0, equals);
        const option_definition* definition = find_definition(definitions, name);
        // A flag refuses a value: "--quiet=1" is reported as an unknown option.
        if (definition == nullptr || (!definition->takes_value && equals != std::string::npos)) {
            report_usage_error(command, image_text::unknown_option, argument);
            return false;
        }
        std::string value;
        if (definition->takes_value) {
            // The order matters. Text after the equals sign comes first, even when empty; then the
            // value for an option given alone, so that "--format disk.img" leaves the image name
            // positional; only then the next word, which is taken even if it begins with a dash.
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (definition->value_alone != nullptr) {
                value = definition->value_alone;
            } else if (i + 1 < argument_count) {
                value = arguments[++i];
            } else {
                report_usage_error(command, image_text::missing_value, name);
                return false;
            }
        }
        // When an option is repeated, the last value stays.
        result.options[name] = value;
    }
    return true;
}

bool expect_positional(const char* command, const command_arguments& args,
                       std::initializer_list<const char*> missing) {
    std::size_t wanted = missing.size();
    if (args.positional.size() < wanted) {
        // The number of arguments present is the index of the first missing one: with one of two
        // given, message 1 is printed.
        report_usage_error(command, missing.begin()[args.positional.size()], "");
        return false;
    }
    if (args.positional.size() > wanted) {
        report_usage_error(command, image_text::extra_argument, args.positional[wanted]);
        return false;
    }
    return true;
}

bool read_encoding_option(const char* command, const command_arguments& args, bool& utf8) {
    auto it = args.options.find("--encoding");
    if (it == args.options.end()) return true;
    // Written before the check, so after a refusal utf8 is false and no longer the caller's
    // default.
    utf8 = same_letters(it->second, "UTF-8") || same_letters(it->second, "UTF8");
    if (!utf8 && !same_letters(it->second, "SJIS")) {
        report_bad_value(command, it->first, it->second, image_text::encoding_values);
        return false;
    }
    return true;
}

std::optional<data_set_name_text> data_set_name_value(const std::string& value, int label_page) {
    std::string pc;
    // Bytes that are not valid UTF-8 are taken as being in the labels' PC code already.
    if (!is_utf8(value)) {
        pc = value;
    } else if (append_utf8_as_sjis(pc, value, "\x01") > 0) {
        return std::nullopt;  // a character that Shift-JIS does not have
    }
    // Measured after conversion, so a kanji counts as two bytes, however many it had in UTF-8.
    if (pc.empty() || pc.size() > data_set_identifier.width) return std::nullopt;
    data_set_name_text result;
    for (std::size_t at = 0; at < pc.size();) {
        const auto c = static_cast<unsigned char>(pc[at]);
        // Both bytes are copied together: the second byte of a Shift-JIS character can lie in the
        // range a-z, and upper-casing it would make another character.
        if (sjis_char_length(pc, at) == 2) {
            result.name.append(pc, at, 2);
            result.kanji = true;
            at += 2;
            continue;
        }
        const unsigned upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        // The page is asked about the upper-cased letter, since that is what the label will hold.
        if (c == ' ' || c == '.' || !page_writes(label_page, upper)) return std::nullopt;
        result.name.push_back(static_cast<char>(upper));
        ++at;
    }
    return result;
}

void warn_kanji_name(const char* command, const std::string& sjis_name) {
    std::fprintf(stderr, image_text::kanji_name_warning, command,
                 escape_control_bytes(sjis_for_console(sjis_name)).c_str());
}

// Starts from the defaults, so nothing the caller left in choice survives.
bool read_code_page_options(const char* command, const command_arguments& args,
                            code_page_choice& choice) {
    choice = {};
    bool labels_named = false;
    for (const char* name : {"--code-page", "--label-code-page"}) {
        auto it = args.options.find(name);
        if (it == args.options.end()) continue;
        int page = code_page_named(it->second);
        if (page < 0) {
            report_bad_value(command, it->first, it->second, code_page_list().c_str());
            return false;
        }
        if (std::string(name) == "--label-code-page") {
            choice.labels = static_cast<std::int16_t>(page);
            labels_named = true;
        } else {
            choice.records = static_cast<std::int16_t>(page);
        }
    }
    // Done after the loop, when the records' page is final. With --label-code-page alone, the
    // records keep page 0.
    if (!labels_named) choice.labels = choice.records;
    return true;
}

bool read_jef_order_option(const char* command, const command_arguments& args,
                           std::int16_t& order) {
    // Set before the lookup, so order holds a valid value even when the option is absent or
    // refused.
    order = jef_order_1983;
    auto it = args.options.find("--jef-order");
    if (it == args.options.end()) return true;
    int named = jef_order_named(it->second);
    if (named < 0) {
        report_bad_value(command, it->first, it->second, image_text::jef_order_values);
        return false;
    }
    order = static_cast<std::int16_t>(named);
    return true;
}
