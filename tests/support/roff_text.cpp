// SPDX-License-Identifier: MIT
#include "support/roff_text.h"

#include <sstream>

namespace test {
namespace {

// The arguments of a macro line: words, or "quoted strings" with their blanks.
std::vector<std::string> macro_arguments(const std::string& rest) {
    // A closing quote ends an argument even without a blank behind it, and "" gives an empty
    // argument. A quote without its partner takes the rest of the line; k then lies past the end,
    // which stops the loop. A quote inside a word is an ordinary character.
    std::vector<std::string> arguments;
    std::size_t k = 0;
    while (k < rest.size()) {
        if (rest[k] == ' ') {
            ++k;
            continue;
        }
        std::size_t end;
        if (rest[k] == '"') {
            end = rest.find('"', k + 1);
            if (end == std::string::npos) end = rest.size();
            arguments.push_back(rest.substr(k + 1, end - k - 1));
            k = end + 1;
        } else {
            end = rest.find(' ', k);
            if (end == std::string::npos) end = rest.size();
            arguments.push_back(rest.substr(k, end - k));
            k = end;
        }
    }
    return arguments;
}

// One pass from left to right, whose output is never read again: two backslashes and a minus
// become a backslash and a minus, not an escape. A backslash at the very end is kept as it is.
std::string resolve_escapes(const std::string& text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        char next = text[++k];
        if (next == 'f' && k + 1 < text.size()) {
            // Together with the loop's own step this passes over the f and one font letter.
            ++k;  // a font change: \fB \fI \fR \fP
        } else if (next == '(' && k + 2 < text.size()) {
            std::string name = text.substr(k + 1, 2);
            k += 2;
            // Each two-letter name other than aq and em becomes a double quote.
            out += name == "aq" ? "'" : name == "em" ? "--" : "\"";
        } else if (next == '-' || next == '\\') {
            out += next;
        } else if (next == 'e') {
            out += '\\';
        } else if (next == ' ') {
            out += ' ';
        }
        // \& and \c stand for nothing here (\c is seen by the reader of the lines)
    }
    return out;
}

// The text that a line of the page prints: a macro's arguments (alternating fonts joined),
// plain text as it is; empty for any other request.
std::string line_text(const std::string& line) {
    if (line.empty() || (line[0] != '.' && line[0] != '\'')) return resolve_escapes(line);
    std::size_t blank = line.find(' ');
    // For ".BR hostdisk (1)" the blank is at 3, so the name is the 2 characters from offset 1, and
    // the arguments are "hostdisk" and "(1)", joined below to "hostdisk(1)".
    std::string macro = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    // Splitting comes before the escapes are resolved, so a quote that an escape yields cannot
    // delimit an argument.
    std::vector<std::string> arguments = macro_arguments(rest);
    std::string joined;
    if (macro == "B" || macro == "I" || macro == "R" || macro == "SM") {
        for (const std::string& a : arguments) joined += (joined.empty() ? "" : " ") + a;
    } else if (macro == "BR" || macro == "RB" || macro == "IR" || macro == "RI" || macro == "BI" ||
               macro == "IB") {
        for (const std::string& a : arguments) joined += a;
    } else {
        return "";
    }
    return resolve_escapes(joined);
}

// Needs the raw line, because resolve_escapes drops the \c.
bool ends_joined(const std::string& line) {
    return line.size() >= 2 && line.compare(line.size() - 2, 2, "\\c") == 0;
}

}  // namespace

// Goes through the page line by line, with target pointing at the string that receives the next
// words: a line of the section, a tag or an entry's body. Section, entry and target point into
// vectors that grow, so each growth is followed at once by setting the pointers into that vector
// anew; a pointer kept across it could dangle.
std::vector<roff_section> read_roff_page(const std::string& roff) {
    std::vector<roff_section> page;
    std::string parent;
    roff_section* section = nullptr;
    roff_entry* entry = nullptr;
    enum { text, tag } expecting = text;
    bool joined = false;  // the last line ended with \c
    std::string* target = nullptr;

    auto add = [&](const std::string& words) {
        if (target == nullptr || words.empty()) return;
        // Source lines are filled into one with a single blank between them, except at the start
        // and behind a \c.
        if (!target->empty() && !joined) *target += ' ';
        *target += words;
    };

    std::istringstream in(roff);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
        std::string request = line.size() > 1 && line[0] == '.' ? line.substr(1, 2) : "";
        if (request == "SH" || request == "SS") {
            // Sent through the .B rule so that quotes and escapes in a heading are treated as in
            // text: .SH "EXIT STATUS" gives EXIT STATUS.
            std::string heading = line_text(".B " + line.substr(4));
            if (request == "SH") parent = heading;
            // The section begins with one empty line, so that lines.back() exists for the text
            // that follows directly.
            page.push_back({heading, request == "SS" ? parent : "", {""}, {}});
            section = &page.back();
            entry = nullptr;
            target = &section->lines.back();
            expecting = text;
            joined = false;
            continue;
        }
        // Whatever stands before the first heading is dropped.
        if (section == nullptr) continue;
        if (line == ".br") {
            section->lines.emplace_back();
            target = &section->lines.back();
            joined = false;
            continue;
        }
        if (line == ".TP" || line == ".TQ") {
            if (line == ".TP") {
                section->entries.emplace_back();
                entry = &section->entries.back();
            }
            // .TQ comes here without a new entry, so its tag joins those of the entry that .TP
            // opened.
            if (entry != nullptr) {
                entry->tags.emplace_back();
                target = &entry->tags.back();
            }
            expecting = tag;
            joined = false;
            continue;
        }
        if (line == ".PP" || line == ".SH" || line.rfind(".IP", 0) == 0) {
            entry = nullptr;
            section->lines.emplace_back();
            target = &section->lines.back();
            expecting = text;
            joined = false;
            continue;
        }
        std::string words = line_text(line);
        // A skipped request leaves expecting and joined alone, so one between .TP and its tag does
        // not use up the tag. An empty line, or plain text that resolves to nothing, goes on.
        if (words.empty() && !(line.empty() || line[0] != '.')) continue;  // another request
        add(words);
        // Set after add, which still needs to know how the line before ended.
        joined = ends_joined(line);
        // A tag may span several lines: ".BR a \c" and then ".I b" make the tag "ab", and only
        // then does the text go to the body.
        if (expecting == tag && !joined && entry != nullptr) {
            target = &entry->body;
            expecting = text;
        }
    }
    return page;
}

const roff_section* roff_section_named(const std::vector<roff_section>& page,
                                       const std::string& heading, const std::string& parent) {
    // The first match in page order wins. An empty parent accepts a .SS as well as a .SH. The
    // pointer leads into page and is valid only as long as that vector lives unchanged.
    for (const roff_section& s : page)
        if (s.heading == heading && (parent.empty() || s.parent == parent)) return &s;
    return nullptr;
}

}  // namespace test
