// SPDX-License-Identifier: MIT
// The usage texts of the programs, their man pages and their bash and zsh completions name the
// same commands, options and option values, both ways: what a command takes is documented and
// completed, and nothing is documented or completed that it refuses. The usage texts are read
// from the programs (hostdisk-image COMMAND --help, hostdisk's usage screen), the options of a
// command from its option table, the values an option takes from the message that refuses a
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "console/messages.h"
#include "image_tool/texts.h"
#include "support/image_support.h"
#include "support/roff_text.h"
#include "support/test_support.h"

namespace {

using strings = std::set<std::string>;

// The bash scripts are executed on a command line, while the man pages and the zsh scripts are
// read as text, so the checks on those depend on their layout: indentation, quoting and section
// names.
const std::string image_page = test::source_dir + "/man/hostdisk-image.1";
const std::string hostdisk_page = test::source_dir + "/man/hostdisk.1";
const std::string bash_image = test::source_dir + "/completion/hostdisk-image";
const std::string bash_hostdisk = test::source_dir + "/completion/hostdisk";
const std::string zsh_image = test::source_dir + "/completion/_hostdisk-image";
const std::string zsh_hostdisk = test::source_dir + "/completion/_hostdisk";

// For failure messages: the set's sorted order with blanks between, so "--version" and "--help"
// come out as "{--help --version}" and an empty set as "{}".
std::string joined(const strings& set) {
    std::string out;
    for (const std::string& s : set) out += (out.empty() ? "" : " ") + s;
    return "{" + out + "}";
}

// Blank lines stay as empty strings, and a last line without a newline still counts; empty text
// gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Collects one capture group of each successive match. Matches do not overlap, so a character that
// one match consumes cannot open the next; repeated finds and their order are lost in the set.
strings all_matches(const std::string& text, const std::string& pattern, int group) {
    strings found;
    std::regex re(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        found.insert((*it)[group]);
    return found;
}

// Options written in a text: "-x" or "--name" at a word's start (not the "-8" of utf-8).
strings options_in(const std::string& text) {
    // The character before the dash is matched in group 1 and dropped by taking group 2:
    // "[-r|--recursive]" gives -r after the '[' and --recursive after the '|'.
    return all_matches(text, R"((^|[\s\[|(])(--?[a-z][a-z-]*))", 2);
}

// The values a notation enumerates: "256|512|1024", "0-3"; empty for a placeholder ("CODE").
strings enumerated(const std::string& notation) {
    strings values;
    std::smatch m;
    // The whole notation must be two numbers around a dash: "0-3" gives 0, 1, 2 and 3, both ends
    // included, while "utf-8" is no range and, having no '|', gives nothing.
    if (std::regex_match(notation, m, std::regex(R"((\d+)-(\d+))"))) {
        for (int v = std::stoi(m[1]); v <= std::stoi(m[2]); ++v) values.insert(std::to_string(v));
    } else if (notation.find('|') != std::string::npos) {
        std::istringstream in(notation);
        for (std::string part; std::getline(in, part, '|');) values.insert(part);
    }
    return values;
}

// What the bash completion script offers at the end of the line (tests/support/complete.bash).
std::vector<std::string> bash_offers(const std::string& script, const std::string& line,
                                     const test::environment& env = {},
                                     const std::string& cwd = "") {
    // A failing script is recorded as a test failure without stopping the caller, which still gets
    // whatever lines were printed. The folder matters because the words on the line can name files
    // relative to it.
    test::run_result r = test::run_program(
        {"/bin/bash", test::source_dir + "/tests/support/complete.bash", script, line}, env, "",
        cwd);
    EXPECT_EQ(r.exit_code, 0) << line << "\n" << r.err;
    EXPECT_EQ(r.err, "") << line;
    return lines_of(r.out);
}

strings bash_offer_set(const std::string& script, const std::string& line,
                       const std::string& cwd = "") {
    // Comparing as a set ignores the order in which the script offers the words and any word
    // offered twice.
    std::vector<std::string> offers = bash_offers(script, line, {}, cwd);
    return {offers.begin(), offers.end()};
}

// The part of a message format between its first "%s: " and the next "'%s'": "invalid value".
std::string fragment_of(const char* format) {
    // The 4 is the length of "%s: ". In "%s: invalid value '%s'" the fragment starts at 4 and
    // stops before the blank at 17, which leaves "invalid value". The format has to contain both
    // marks for this to hold.
    std::string f = format;
    std::size_t start = f.find("%s: ") + 4;
    return f.substr(start, f.find(" '%s'") - start);
}

// ---- hostdisk-image ----

struct option_doc {
    bool takes_value = false;                      // in the command's option table
    bool value_alone = false;                      // the table gives its value when alone
    // The keys are "usage", "SYNOPSIS" and "OPTIONS". A notation that starts with "[=" stands for
    // a value that may be left out; any other text is a value that must follow.
    std::map<std::string, std::string> notations;  // where written -> its value notation
    bool optional = false;                         // the usage writes --x[=X]
    strings accepted;      // the values the refusal of a value lists (when it lists a few)
    bool refuses = false;  // a value "@" is refused
};

// Filled once by the suite's set-up and shared by its tests, which take it by reference and add
// the notations and accepted values they find. The keys of options stand for the command's option
// table, so a test must not add any that the table lacks.
struct command_doc {
    std::string name;
    std::string usage;                          // the usage block of COMMAND --help
    std::string help;                           // all of COMMAND --help
    std::vector<std::string> base;              // a valid invocation: the command and its arguments
    std::map<std::string, option_doc> options;  // from the option table
};

// Notations in a synopsis: [--x VALUE], [--x[=X]], [--x].
void read_notations(const std::string& text, const std::string& where, command_doc& c,
                    strings& found) {
    // Group 3 is the text inside "[=...]" and group 4 a value after a blank. Group 4 excludes
    // brackets, so a match cannot run on into the next bracketed option.
    std::regex re(R"(\[(--?[a-z][a-z-]*)(\[=([^\]]+)\]|\s+([^\]\[]+))?\])");
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        std::string option = (*it)[1];
        // Recorded before the check against the table, so that an option the table lacks still
        // shows up when the caller compares the sets.
        found.insert(option);
        // Indexing the map with an unknown option would create it, and the documented option would
        // then pass for one of the command's own.
        if (!c.options.contains(option)) continue;
        if ((*it)[3].matched) c.options[option].notations[where] = "[=" + (*it)[3].str() + "]";
        if ((*it)[4].matched) c.options[option].notations[where] = (*it)[4];
    }
    // A second pass for spellings that the bracket pattern does not match, such as
    // "[-r|--recursive]", where a '|' follows the first name.
    for (const std::string& option : options_in(text)) found.insert(option);
}

// The set-up builds one image holding the data set A and asks the program itself for its commands,
// their help and usage; the tests then compare the documents with that. The folder, image and
// command list are static, so changes made by one test are seen by those after it.
class ImageToolDocumentation : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Has to come first: run() uses this folder as the working directory of each program it
        // starts.
        dir = new std::string(test::make_temp_dir());
        image = *dir + "/disk.d88";
        text_file = *dir + "/a.txt";
        test::write_file(text_file, "one line\n");
        if (run({"create", image}).exit_code != 0) problems += "create failed\n";
        if (run({"put", image, text_file}).exit_code != 0)  // the data set A
            problems += "put failed\n";

        std::string help = run({"--help"}).out;
        // Starts at the command table so that indented words in the text before it are not taken
        // for commands.
        std::string table = help.substr(help.find("Commands:"));
        for (const std::string& name : all_matches(table, R"(\n  ([a-z]+) )", 1)) {
            command_doc c;
            c.name = name;
            c.help = run({name, "--help"}).out;
            // The usage block ends at the first blank line; without one, the whole help counts as
            // usage.
            c.usage = c.help.substr(0, c.help.find("\n\n"));
            read_table(c);
            // Needs the name and usage set above, from which it works out the arguments.
            read_base(c);
            commands->push_back(c);
        }
    }

    // A failure of the suite's set-up would have every test reported as skipped: each test
    // fails on it instead.
    void SetUp() override { ASSERT_EQ(problems, "") << "the set-up of the suite failed"; }

    // The vector is a copy, so putting the program in front leaves the caller's arguments as they
    // were. Running in the temporary folder keeps relative output files out of the source tree.
    static test::run_result run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::hostdisk_image_bin);
        return test::run_program(arguments, {}, "", *dir);
    }

    // The options of the command's table: {"--name", takes_value} or {"--name", true, "value
    // alone"} in its source file.
    static void read_table(command_doc& c) {
        // The table is read from the source text, so the command's file must bear the command's
        // name and write its entries in this shape. An entry {"--x", true, "v"} sets both
        // takes_value and value_alone; {"--x", false} sets neither.
        std::string source =
            test::read_file(test::source_dir + "/src/image_tool/" + c.name + ".cpp");
        std::regex re(R"re(\{"(--?[a-z][a-z-]*)",\s*(true|false)(,\s*"[^"]*")?\})re");
        for (std::sregex_iterator it(source.begin(), source.end(), re), end; it != end; ++it) {
            c.options[(*it)[1]].takes_value = (*it)[2] == "true";
            c.options[(*it)[1]].value_alone = (*it)[3].matched;
        }
    }

    // The usage's first line names the arguments: IMAGE, NAME, FILE...
    static void read_base(command_doc& c) {
        c.base = {c.name};
        std::istringstream words(c.usage.substr(c.usage.find(c.name) + c.name.size()));
        for (std::string word; words >> word && word[0] != '[';) {
            if (word == "IMAGE")
                c.base.push_back(image);
            else if (word == "NAME" || word == "OLD")
                c.base.push_back("A");
            else if (word == "NEW")
                c.base.push_back("B");
            else if (word == "FILE..." || word == "FILE|DIR...")
                c.base.push_back(text_file);
            else if (word == "IN")
                c.base.push_back(image);
            else if (word == "OUT")
                c.base.push_back(*dir + "/converted.img");
            else
                problems += c.name + ": no argument for the usage's " + word + "\n";
        }
    }

    static inline std::string* dir = nullptr;
    static inline std::string image, text_file;
    // Empty means that the set-up went through; SetUp checks it before each test.
    static inline std::string problems;  // what went wrong in SetUpTestSuite
    static inline std::vector<command_doc>* commands = new std::vector<command_doc>;
};

TEST_F(ImageToolDocumentation, TheCommandsAgree) {
    strings names;
    for (const command_doc& c : *commands) names.insert(c.name);
    // Guards against a help text that no longer parses: with no names found, comparisons between
    // empty sets would prove nothing.
    ASSERT_GE(names.size(), 6u);

    // COMMANDS has one subsection per command. The heading must be lower-case letters throughout,
    // so a subsection with another kind of heading is not taken for a command.
    std::vector<test::roff_section> page = test::read_roff_page(test::read_file(image_page));
    strings in_page, in_synopsis;
    for (const test::roff_section& s : page)
        if (s.parent == "COMMANDS" && std::regex_match(s.heading, std::regex("[a-z]+")))
            in_page.insert(s.heading);
    for (const std::string& line : test::roff_section_named(page, "SYNOPSIS")->lines)
        for (const std::string& c : all_matches(line, R"(^hostdisk-image ([a-z]+)\b)", 1))
            if (c != "command") in_synopsis.insert(c);  // "hostdisk-image command --help"
    EXPECT_EQ(in_page, names) << "the subsections of COMMANDS";
    EXPECT_EQ(in_synopsis, names) << "SYNOPSIS";

    // The blank at the end opens a new, empty word, so the script completes the command's
    // position, where the two long options are valid too.
    strings offered = bash_offer_set(bash_image, "hostdisk-image ");
    // Works on a copy, since names must stay without the long options for the zsh checks below.
    EXPECT_EQ(offered, [&] {
        strings s = names;
        s.insert({"--help", "--version"});
        return s;
    }()) << "bash";
    std::string zsh = test::read_file(zsh_image);
    // Cuts out the commands array, from its opening to the closing parenthesis indented by two
    // blanks, so that quoted words elsewhere in the script are not counted as commands.
    std::string zsh_commands = zsh.substr(zsh.find("commands=("));
    zsh_commands = zsh_commands.substr(0, zsh_commands.find("\n  )"));
    EXPECT_EQ(all_matches(zsh_commands, R"(\n\s+'([a-z]+):)", 1), names) << "zsh";
    // Being listed is not enough: each command also needs its own case branch, which the option
    // tests search for by this same text.
    for (const std::string& c : names)
        EXPECT_NE(zsh.find("\n    " + c + ")\n"), std::string::npos) << "zsh: " << c;
}

// The option table is the reference, and each place is compared with it as a whole set, so an
// option missing from a place and one too many there both fail.
TEST_F(ImageToolDocumentation, EveryOptionOfACommandIsInItsUsageManPageAndCompletions) {
    std::vector<test::roff_section> page = test::read_roff_page(test::read_file(image_page));
    std::string zsh = test::read_file(zsh_image);
    for (command_doc& c : *commands) {
        SCOPED_TRACE(c.name);
        strings table;
        for (const auto& [option, doc] : c.options) table.insert(option);

        strings usage;
        read_notations(c.usage, "usage", c, usage);
        EXPECT_EQ(usage, table) << "the usage of " << c.name;
        // The option list: "  --name VALUE   what it does", "  -r, --recursive   ...".
        strings described;
        // The cut at the first double blank after the indentation drops the description, so an
        // option merely mentioned there does not count as listed: "  -r, --recursive   ..." is
        // searched as "  -r, --recursive".
        for (const std::string& line : lines_of(c.help))
            if (line.rfind("  -", 0) == 0)
                for (const std::string& o : options_in(line.substr(0, line.find("  ", 2))))
                    described.insert(o);
        EXPECT_EQ(described, table) << "the option list of " << c.name << " --help";

        strings synopsis;
        // The blank after the name keeps a command from picking up the line of one whose name
        // starts with the same letters; the second comparison accepts a line that ends with the
        // name.
        for (const std::string& line : test::roff_section_named(page, "SYNOPSIS")->lines)
            if (line.rfind("hostdisk-image " + c.name + " ", 0) == 0 ||
                line == "hostdisk-image " + c.name)
                read_notations(line, "SYNOPSIS", c, synopsis);
        EXPECT_EQ(synopsis, table) << "hostdisk-image(1) SYNOPSIS of " << c.name;

        strings tagged;
        const test::roff_section* section = test::roff_section_named(page, c.name, "COMMANDS");
        ASSERT_NE(section, nullptr);
        for (const test::roff_entry& e : section->entries)
            for (const std::string& tag : e.tags) {
                std::smatch m;
                if (!std::regex_search(tag, m, std::regex(R"(^(--?[a-z][a-z-]*)(.*)$)"))) continue;
                // Takes each spelling in the tag, so "-r, --recursive" adds two options, while the
                // notation below is kept under the first one.
                for (const std::string& o : options_in(tag)) tagged.insert(o);
                std::string rest = m[2];
                if (c.options.contains(m[1]) && !rest.empty())
                    c.options[m[1]].notations["OPTIONS"] = rest[0] == ' ' ? rest.substr(1) : rest;
            }
        EXPECT_EQ(tagged, table) << "hostdisk-image(1) options of " << c.name;

        strings bash;
        // The dash alone makes the script offer options and not data set names. Besides those of
        // the table it must offer --help and the "--" that ends the options.
        for (const std::string& offer :
             bash_offers(bash_image, "hostdisk-image " + c.name + " disk.d88 -"))
            bash.insert(offer);
        strings expected_bash = table;
        expected_bash.insert({"--help", "--"});
        EXPECT_EQ(bash, expected_bash) << "bash";

        // From the command's case label to the first ";;", so that the option specs of other
        // commands do not count.
        std::string branch = zsh.substr(zsh.find("\n    " + c.name + ")\n"));
        branch = branch.substr(0, branch.find(";;"));
        strings expected_zsh = table;
        expected_zsh.insert("--help");
        EXPECT_EQ(all_matches(branch, R"('(--?[a-z][a-z-]*)[=\[])", 1), expected_zsh) << "zsh";

        // Nothing documented or completed is refused as unknown.
        std::string unknown = fragment_of(image_text::unknown_option);
        strings documented = usage;
        documented.insert(synopsis.begin(), synopsis.end());
        documented.insert(tagged.begin(), tagged.end());
        documented.insert(bash.begin(), bash.end());
        for (const std::string& option : documented) {
            if (option == "--") continue;
            // Starts from a complete invocation, so that the option is the one thing added to it.
            std::vector<std::string> arguments = c.base;
            arguments.push_back(option);
            // The 0 may well be refused as a value. The check looks just for the message about an
            // unknown option and leaves the exit code aside.
            if (c.options.contains(option) && c.options.at(option).takes_value)
                arguments.push_back("0");
            test::run_result r = run(arguments);
            EXPECT_EQ(r.err.find(unknown), std::string::npos) << option << ": " << r.err;
        }
    }
}

// Asks the program for its accepted values by giving it "@" and reading the list in the refusal,
// then tries each listed value and holds the documents and completions to that list.
TEST_F(ImageToolDocumentation, EveryOptionValueIsTheOneTheCommandTakes) {
    std::vector<test::roff_section> page = test::read_roff_page(test::read_file(image_page));
    std::string zsh = test::read_file(zsh_image);
    std::string invalid = fragment_of(image_text::bad_value);
    for (command_doc& c : *commands) {
        // The notations as the usage, SYNOPSIS and OPTIONS write them.
        strings ignored;
        // Read again here so that this test also works when it is run without the one before it.
        read_notations(c.usage, "usage", c, ignored);
        for (const std::string& line : test::roff_section_named(page, "SYNOPSIS")->lines)
            if (line.rfind("hostdisk-image " + c.name + " ", 0) == 0)
                read_notations(line, "SYNOPSIS", c, ignored);
        for (const test::roff_entry& e :
             test::roff_section_named(page, c.name, "COMMANDS")->entries)
            for (const std::string& tag : e.tags) {
                std::smatch m;
                if (std::regex_search(tag, m,
                                      std::regex(R"(^(--?[a-z][a-z-]*)(\[=[^\]]+\]| .+)$)")) &&
                    c.options.contains(m[1]))
                    c.options[m[1]].notations["OPTIONS"] =
                        m[2].str()[0] == ' ' ? m[2].str().substr(1) : m[2].str();
            }
        std::string branch = zsh.substr(zsh.find("\n    " + c.name + ")\n"));
        branch = branch.substr(0, branch.find(";;"));

        for (auto& [option, doc] : c.options) {
            if (!doc.takes_value) continue;
            SCOPED_TRACE(c.name + " " + option);
            // An option without a notation in the usage reads as an empty string here, which
            // counts as a value that cannot be left out.
            doc.optional = doc.notations["usage"].rfind("[=", 0) == 0;
            EXPECT_EQ(doc.optional, doc.value_alone) << "the usage writes --x[=X] for an option "
                                                        "that has a value when alone";
            for (const auto& [where, notation] : doc.notations)
                EXPECT_EQ(notation.rfind("[=", 0) == 0, doc.optional)
                    << where << " writes " << notation;

            // The values that the refusal of a value names.
            std::vector<std::string> arguments = c.base;
            // An optional value must be joined by '='; as a separate word, "@" would be the next
            // argument and not the option's value.
            if (doc.optional) {
                arguments.push_back(option + "=@");
            } else {
                arguments.push_back(option);
                arguments.push_back("@");
            }
            test::run_result r = run(arguments);
            std::smatch m;
            // Matches a refusal that ends its line with a list in parentheses. With any other
            // answer accepted stays empty, and the checks below then expect no listed values.
            if (std::regex_search(
                    r.err, m, std::regex(invalid + " '@' for " + option + R"( \(([^\n]*)\)\n)"))) {
                doc.refuses = true;
                // Turns the last separator into a comma: "256, 512 or 1024" becomes "256, 512,
                // 1024".
                std::string list = std::regex_replace(m[1].str(), std::regex(" or "), ", ");
                std::smatch range;
                if (std::regex_match(list, range, std::regex(R"((\d+) to (\d+))"))) {
                    // A short range is spelled out: "0 to 3" differs by 3 and gives four values.
                    // "1 to 255" differs by 254 and stays empty, as the documents are not expected
                    // to list that many.
                    if (std::stoi(range[2]) - std::stoi(range[1]) <= 16)
                        doc.accepted = enumerated(range[1].str() + "-" + range[2].str());
                } else if (std::regex_match(list, std::regex(R"([\w.-]+(, [\w.-]+)*)"))) {
                    // getline splits at a single character, so the blank after each comma has to
                    // go first or the values would start with it.
                    std::istringstream in(std::regex_replace(list, std::regex(", "), ","));
                    for (std::string v; std::getline(in, v, ',');) doc.accepted.insert(v);
                }
            }

            // Every value the refusal names is taken.
            for (const std::string& value : doc.accepted) {
                std::vector<std::string> with = c.base;
                if (doc.optional) {
                    with.push_back(option + "=" + value);
                } else {
                    with.push_back(option);
                    with.push_back(value);
                }
                test::run_result taken = run(with);
                // Other exit codes pass: the command may fail for a reason of its own, and what
                // counts here is that the value was not refused.
                EXPECT_NE(taken.exit_code, 2) << value << ": " << taken.err;
                EXPECT_EQ(taken.err.find(invalid), std::string::npos) << value << ": " << taken.err;
            }

            // Each notation that lists values lists these.
            for (const auto& [where, notation] : doc.notations) {
                strings listed = enumerated(notation);
                // A placeholder such as CODE lists nothing and so has nothing to compare.
                if (listed.empty()) continue;
                EXPECT_EQ(listed, doc.accepted) << where << " writes " << notation;
            }

            // bash: the values after the option and after "option=", nothing but the next
            // argument after an option whose value must follow its '='.
            std::string line = "hostdisk-image " + c.name + " disk.d88 " + option;
            // A blank asks for the next word, an '=' for the rest of the same one, which is why
            // the expected words below repeat the option's name. The folder is given since files
            // in it may be offered.
            strings after_blank = bash_offer_set(bash_image, line + " ", *dir);
            strings after_equals = bash_offer_set(bash_image, line + "=", *dir);
            strings expected_equals;
            for (const std::string& v : doc.accepted) expected_equals.insert(option + "=" + v);
            EXPECT_EQ(after_equals, expected_equals) << "bash: " << line << "=";
            if (doc.optional) {
                // After the blank the option is complete, so the offers must equal those for the
                // same line without the option.
                EXPECT_EQ(
                    after_blank,
                    bash_offer_set(bash_image, "hostdisk-image " + c.name + " disk.d88 ", *dir))
                    << "bash: " << line << " (the value only after '=')";
            } else if (!doc.accepted.empty()) {
                EXPECT_EQ(after_blank, doc.accepted) << "bash: " << line;
            }

            // zsh: the values in the option's spec, a value after '=' alone for an optional one.
            std::smatch spec;
            // Takes the option's spec apart: group 1 is "=" or "=-", group 2 the colons before the
            // message, group 4 the words of a list in parentheses. In '--x=[text]:value:(a b)'
            // these are "=", ":" and "a b".
            ASSERT_TRUE(std::regex_search(
                branch, spec,
                std::regex("'" + option + R"((=-?)\[[^\]]*\](:+)[^:']*(:\(([^)]*)\))?)")))
                << "zsh: " << option;
            // In zsh's _arguments, "=-" demands the value in the same word and "::" lets it be
            // left out; an optional value needs both marks.
            EXPECT_EQ(spec[1] == "=-" && spec[2] == "::", doc.optional) << "zsh: " << spec[0];
            // With its blanks turned into '|', the list can be split like a notation: "0 1 2"
            // gives three values.
            strings zsh_values =
                enumerated(std::regex_replace(spec[4].str(), std::regex(" "), "|"));
            if (!doc.accepted.empty())
                EXPECT_EQ(zsh_values, doc.accepted) << "zsh: " << spec[0];
            else
                EXPECT_TRUE(zsh_values.empty()) << "zsh: " << spec[0];
        }
    }
}

// "--" ends the options of every command: documented, and offered.
TEST_F(ImageToolDocumentation, DoubleDashIsDocumented) {
    std::vector<test::roff_section> page = test::read_roff_page(test::read_file(image_page));
    bool tagged = false;
    for (const test::roff_section& s : page)
        for (const test::roff_entry& e : s.entries)
            for (const std::string& tag : e.tags) tagged = tagged || tag == "--";
    // One entry anywhere in the page is enough, as "--" means the same for each command.
    EXPECT_TRUE(tagged) << "hostdisk-image(1) has no entry for --";
    for (const command_doc& c : *commands) {
        strings offered = bash_offer_set(bash_image, "hostdisk-image " + c.name + " disk.d88 --");
        EXPECT_TRUE(offered.contains("--")) << c.name;
    }
}

// ---- hostdisk ----

struct slash_option {
    strings values;         // the usage screen's K0 K1 K2, x=0-3, JEF､KEIS…
    strings ends;           // of a range (x=0-3), its first and last value
    bool optional = false;  // hostdisk(1) writes it /F[x]
};

// The options of the usage screen, "/R" ... "/KC=" and "/H", with the values it names.
std::map<std::string, slash_option> usage_screen_options() {
    // Reads the screen line by line: a line that describes an option makes it the current one, and
    // the values found on the lines after it are added to that option.
    std::map<std::string, slash_option> options;
    std::string current;
    for (const char* text : text::usage_screen) {
        std::string line = text;
        std::smatch m;
        if (line.find("hostdisk ") != std::string::npos) {
            // Registers the options of an invocation line, with no values yet. Lower-case letters
            // before the ']' are placeholders and are dropped, so "[/Fx]" gives /F. The next
            // pattern takes an option that stands alone up to the line's end.
            for (const std::string& o : all_matches(line, R"((/[A-Z]+=?)[a-z]*\])", 1)) options[o];
            for (const std::string& o : all_matches(line, R"(hostdisk (/[A-Z]+)\n)", 1)) options[o];
            continue;
        }
        if (std::regex_search(line, m, std::regex(R"(^\s+(/[A-Z]+=?)[a-z]*\s*:)"))) {
            current = m[1];
            continue;
        }
        if (current.empty()) continue;
        std::string letters = current.substr(1);
        // With /K as the current option, a line starting "K0 :" adds the value 0.
        if (std::regex_search(line, m, std::regex("^\\s+" + letters + R"((\d+) :)")))
            options[current].values.insert(m[1]);
        if (std::regex_search(line, m, std::regex(R"(x=(\d+)-(\d+))"))) {
            for (const std::string& v : enumerated(m[1].str() + "-" + m[2].str()))
                options[current].values.insert(v);
            options[current].ends = {m[1], m[2]};
        }
        // Needs at least two upper-case names joined by the separator, which is then replaced by
        // '|' so that enumerated() can split them.
        if (std::regex_search(line, m, std::regex(R"(([A-Z]+(､[A-Z]+)+))"))) {
            std::string list = std::regex_replace(m[1].str(), std::regex("､"), "|");
            for (const std::string& v : enumerated(list)) options[current].values.insert(v);
        }
    }
    return options;
}

TEST(HostdiskDocumentation, TheOptionsOfTheUsageScreenAreInTheManPageAndCompletions) {
    std::map<std::string, slash_option> options = usage_screen_options();
    strings slash;
    for (const auto& [o, doc] : options) slash.insert(o);
    ASSERT_TRUE(slash.contains("/H") && slash.contains("/KC=") && slash.size() >= 6)
        << joined(slash);
    strings codes;
    // The screen's names are held against the program's own table of kanji codes, so a code added
    // to one of them alone fails here.
    for (const kanji_code_info& code : kanji_codes) codes.insert(code.name);
    EXPECT_EQ(options["/KC="].values, codes) << "the usage screen's kanji codes";

    std::vector<test::roff_section> page = test::read_roff_page(test::read_file(hostdisk_page));
    std::string synopsis;
    for (const std::string& line : test::roff_section_named(page, "SYNOPSIS")->lines)
        synopsis += line + "\n";
    strings dashed = options_in(synopsis);
    EXPECT_EQ(all_matches(synopsis, R"((/[A-Z]+=?))", 1), slash) << "hostdisk(1) SYNOPSIS";
    EXPECT_TRUE(dashed.contains("--help") && dashed.contains("--version")) << joined(dashed);
    // The long and short options of the synopsis are also run: each must succeed and print
    // something on standard output.
    for (const std::string& option : dashed) {
        test::run_result r = test::run_program({test::hostdisk_bin, option});
        EXPECT_EQ(r.exit_code, 0) << option << ": " << r.err;
        EXPECT_NE(r.out, "") << option;
    }

    strings tagged;
    const test::roff_section* section = test::roff_section_named(page, "OPTIONS");
    ASSERT_NE(section, nullptr);
    for (const test::roff_entry& e : section->entries) {
        std::smatch m;
        const std::string& tag = e.tags.at(0);
        if (std::regex_search(tag, m, std::regex(R"(^(/[A-Z]+=?)(\[)?)"))) {
            std::string o = m[1];
            tagged.insert(o);
            // A '[' right after the name marks a value that may be left out. The bash expectations
            // further down use this, so the page has to be read before they are built.
            options[o].optional = m[2].matched;
            // A list by each value, a range by its ends ("0 (default) to 3").
            for (const std::string& v :
                 options[o].ends.empty() ? options[o].values : options[o].ends)
                EXPECT_TRUE(e.body.find(o + v) != std::string::npos ||
                            std::regex_search(e.body, std::regex("\\b" + v + "\\b")))
                    << "hostdisk(1) " << tag << " does not name " << v;
        } else {
            for (const std::string& o : options_in(tag)) tagged.insert(o);  // "-h, --help"
        }
    }
    strings documented = slash;
    documented.insert(dashed.begin(), dashed.end());
    EXPECT_EQ(tagged, documented) << "hostdisk(1) OPTIONS";

    // bash: the options after the destination, /H and the long options first.
    strings expected;
    // An option with values is expected once for each of them, and bare only if its value is
    // optional: /F with 0 to 3 gives /F, /F0, /F1, /F2 and /F3, while /KC= appears just with its
    // codes.
    for (const auto& [o, doc] : options) {
        if (o == "/H") continue;
        if (doc.values.empty() || doc.optional) expected.insert(o);
        for (const std::string& v : doc.values) expected.insert(o + v);
    }
    EXPECT_EQ(bash_offer_set(bash_hostdisk, "hostdisk a:*.TXT b: /"), expected) << "bash";
    // /H stands alone on the command line, so it is looked for at the first word and left out of
    // the offers after a destination.
    EXPECT_TRUE(bash_offer_set(bash_hostdisk, "hostdisk /").contains("/H")) << "bash";
    strings long_options;
    for (const std::string& o : dashed)
        if (o.rfind("--", 0) == 0) long_options.insert(o);
    EXPECT_EQ(bash_offer_set(bash_hostdisk, "hostdisk -"), long_options) << "bash";

    std::string zsh = test::read_file(zsh_hostdisk);
    // Starts at the main function, so that options named in the text above it do not count.
    zsh = zsh.substr(zsh.find("\n_hostdisk() {"));
    // The zsh function is searched as one text, whatever the position on the command line, so /H
    // now belongs to the expected set. This must come after the bash comparison.
    expected.insert("/H");
    EXPECT_EQ(all_matches(zsh, R"((/[A-Z]+=?[A-Z0-9]*))", 1), expected) << "zsh";
    EXPECT_EQ(all_matches(zsh, R"((--[a-z][a-z-]*))", 1), long_options) << "zsh";
}

}  // namespace
