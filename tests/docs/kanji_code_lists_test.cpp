// SPDX-License-Identifier: MIT
// Every place that lists the kanji codes lists the rows of the kanji code table: the lists that
// the programs make from the table (the names the command line takes, the values a refusal
// names, extract's readings for its hint), and the lists written out in the help screens, the
// man pages and the completions. A table with one more row shows each of them: the lists made
// from it hold the new code, and each written list is found to lack it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "base/kanji_code_table.h"
#include "console/messages.h"
#include "image_tool/extract_text.h"
#include "image_tool/texts.h"
#include "support/test_support.h"

namespace {

using names = std::vector<std::string>;

// The table with a code more, as a new code would be added: one row behind the others.
constexpr kanji_code_value dummy_value = static_cast<kanji_code_value>(kanji_code_count);
constexpr std::array<kanji_code_info, kanji_codes.size() + 1> with_dummy_code() {
    std::array<kanji_code_info, kanji_codes.size() + 1> codes{};
    for (std::size_t i = 0; i < kanji_codes.size(); ++i) codes[i] = kanji_codes[i];
    codes[kanji_codes.size()] = {
        dummy_value, "DUMMY", true, {2, {0x0E, 0x42}, {0x0F, 0x41}}, false};
    return codes;
}
constexpr auto dummy_codes = with_dummy_code();
static_assert(rows_are_values(dummy_codes));

// The names of a list in its order: "JEF, KEIS (the default), INTERNAL or BINARY",
// "JEF､KEIS", "JEF KEIS" — the first run of upper-case names in the text.
names first_list_in(const std::string& text) {
    static const std::regex list(
        R"([A-Z][A-Z0-9]+(?:(?: \(the default\))?(?: ?, | or |､| )[A-Z][A-Z0-9]+)+)");
    static const std::regex name(R"([A-Z][A-Z0-9]+)");
    std::smatch m;
    if (!std::regex_search(text, m, list)) return {};
    names found;
    const std::string run = m.str();
    for (auto it = std::sregex_iterator(run.begin(), run.end(), name); it != std::sregex_iterator();
         ++it)
        found.push_back(it->str());
    return found;
}

// The body of each roff entry whose tag line is `tag` (from the line after it to the next
// .TP, .PP or .SH), with the font macros taken off: ".BR JEF ," becomes "JEF ,".
std::vector<std::string> roff_bodies(const std::string& page, const std::string& tag) {
    std::vector<std::string> bodies;
    const std::string marker = "\n" + tag + "\n";
    for (std::size_t at = page.find(marker); at != std::string::npos;
         at = page.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        std::size_t end = page.size();
        for (const char* next : {"\n.TP", "\n.PP", "\n.SH"})
            end = std::min(end, page.find(next, start));
        std::string body = page.substr(start, end - start);
        body = std::regex_replace(body, std::regex(R"((^|\n)\.BR? )"), "$1");
        bodies.push_back(std::regex_replace(body, std::regex("\n"), " "));
    }
    return bodies;
}

// The rest of the line of `text` behind `after`.
std::string line_after(const std::string& text, const std::string& after) {
    std::size_t at = text.find(after);
    if (at == std::string::npos) return {};
    at += after.size();
    return text.substr(at, text.find('\n', at) - at);
}

// Each /KC= value a completion offers, in the order it first offers them.
names kanji_code_options_in(const std::string& script) {
    static const std::regex option(R"(/KC=([A-Z][A-Z0-9]*))");
    names found;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), option);
         it != std::sregex_iterator(); ++it)
        if (std::find(found.begin(), found.end(), (*it)[1].str()) == found.end())
            found.push_back((*it)[1].str());
    return found;
}

struct written_list {
    std::string where;
    names listed;
    bool kanji_only = false;  // the codes with kanji alone
};

// The text of `text` from `from` to the next line end at or behind `to`.
std::string text_between(const std::string& text, const std::string& from, const std::string& to) {
    std::size_t start = text.find(from);
    if (start == std::string::npos) return {};
    std::size_t end = text.find(to, start);
    end = end == std::string::npos ? text.size() : text.find('\n', end);
    return std::regex_replace(text.substr(start, end - start), std::regex("\n"), " ");
}

// The lists of kanji codes written out in the help screens, man pages and completions.
std::vector<written_list> written_lists() {
    std::vector<written_list> lists;
    for (const char* line : text::usage_screen)
        if (std::string(line).find("xxx は") != std::string::npos)
            lists.push_back({"the usage screen", first_list_in(line)});
    for (const text::translation& t : text::english_texts)
        if (std::string(t.english).find("xxx is one of") != std::string::npos)
            lists.push_back({"the English usage screen", first_list_in(t.english)});
    lists.push_back({"extract --help",
                     first_list_in(line_after(image_text::extract_usage, "  --kanji-code CODE"))});
    lists.push_back(
        {"put --help", first_list_in(line_after(image_text::put_usage, "  --kanji-code CODE"))});

    const std::string hostdisk_page = test::read_file(test::source_dir + "/man/hostdisk.1");
    for (const std::string& body : roff_bodies(hostdisk_page, ".BI /KC= xxx"))
        lists.push_back({"hostdisk(1) /KC=", first_list_in(body)});
    lists.push_back({"hostdisk(1) DESCRIPTION",
                     first_list_in(line_after(hostdisk_page, "the mainframe's kanji code")), true});
    std::string environment = hostdisk_page.substr(hostdisk_page.find("\n.SH ENVIRONMENT"));
    for (const std::string& body : roff_bodies(environment, ".B KC"))
        lists.push_back({"hostdisk(1) KC", first_list_in(body)});
    const std::string image_page = test::read_file(test::source_dir + "/man/hostdisk-image.1");
    for (const std::string& body : roff_bodies(image_page, R"(.BI \-\-kanji\-code " code")"))
        lists.push_back({"hostdisk-image(1) --kanji-code", first_list_in(body)});
    lists.push_back({"hostdisk-image(1) the hint's order",
                     first_list_in(text_between(image_page, "then to the code in use", ".")),
                     true});

    const std::string completion = test::source_dir + "/completion/";
    lists.push_back(
        {"bash hostdisk", kanji_code_options_in(test::read_file(completion + "hostdisk"))});
    lists.push_back(
        {"zsh hostdisk", kanji_code_options_in(test::read_file(completion + "_hostdisk"))});
    lists.push_back({"bash hostdisk-image",
                     first_list_in(line_after(test::read_file(completion + "hostdisk-image"),
                                              "--kanji-code) echo"))});
    const std::string zsh_image = test::read_file(completion + "_hostdisk-image");
    for (std::size_t at = zsh_image.find("kanji code:("); at != std::string::npos;
         at = zsh_image.find("kanji code:(", at + 1))
        lists.push_back(
            {"zsh hostdisk-image", first_list_in(line_after(zsh_image.substr(at), "kanji code:"))});
    return lists;
}

// Whether the code of that name has kanji.
bool has_kanji_named(std::span<const kanji_code_info> codes, const std::string& name) {
    int value = kanji_code_named(codes, name);
    return value >= 0 && codes[static_cast<std::size_t>(value)].has_kanji;
}

// The names in the order the lists write them (kanji_code_list's order).
names listed_names(std::span<const kanji_code_info> codes, bool kanji_only = false) {
    names all = first_list_in(kanji_code_list(codes)), listed;
    for (const std::string& name : all)
        if (!kanji_only || has_kanji_named(codes, name)) listed.push_back(name);
    return listed;
}

// The written lists that do not list exactly these codes, in their order.
std::vector<std::string> lists_that_differ(std::span<const kanji_code_info> codes) {
    std::vector<std::string> differ;
    for (const written_list& list : written_lists()) {
        names expected = listed_names(codes, list.kanji_only);
        if (list.listed != expected) differ.push_back(list.where);
    }
    return differ;
}

TEST(KanjiCodeLists, TheProgramsListsComeFromTheTable) {
    EXPECT_EQ(kanji_code_list(), "JEF, KEIS, EJSE, INTERNAL or BINARY");
    EXPECT_EQ(kanji_code_list(dummy_codes), "JEF, KEIS, EJSE, INTERNAL, DUMMY or BINARY");

    for (const kanji_code_info& code : kanji_codes) {
        EXPECT_EQ(kanji_code_named(code.name), code.value);
        EXPECT_EQ(kanji_code_named(dummy_codes, code.name), code.value);
    }
    EXPECT_EQ(kanji_code_named("internal"), kanji_internal);
    EXPECT_EQ(kanji_code_named("JE"), -1);
    EXPECT_EQ(kanji_code_named("DUMMY"), -1);
    EXPECT_EQ(kanji_code_named(dummy_codes, "dummy"), dummy_value);
    EXPECT_EQ(kanji_code_named(dummy_codes, "DUMMYX"), -1);
}

TEST(KanjiCodeLists, ExtractTriesEveryCodeOfTheTable) {
    using r = decode_options;
    const auto with = kanji_shift::with_codes, without = kanji_shift::without_codes,
               not_converted = kanji_shift::not_converted;
    auto same = [](const std::vector<r>& a, const std::vector<r>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const r& x, const r& y) {
            return x.kanji_code == y.kanji_code && x.shift == y.shift;
        });
    };
    const std::vector<r> real = {{kanji_keis, with},    {kanji_jef, with},
                                 {kanji_ejse, with},    {kanji_internal, with},
                                 {kanji_keis, without}, {kanji_jef, without},
                                 {kanji_ejse, without}, {kanji_keis, not_converted}};
    EXPECT_TRUE(same(readings_to_try(kanji_codes, {kanji_keis, without}), real));
    const std::vector<r> dummy = {{kanji_keis, with},     {kanji_jef, with},
                                  {kanji_ejse, with},     {kanji_internal, with},
                                  {dummy_value, with},    {kanji_keis, without},
                                  {kanji_jef, without},   {kanji_ejse, without},
                                  {dummy_value, without}, {kanji_keis, not_converted}};
    EXPECT_TRUE(same(readings_to_try(dummy_codes, {kanji_keis, without}), dummy));
}

TEST(KanjiCodeLists, TheWrittenListsNameExactlyTheTablesCodes) {
    std::vector<written_list> lists = written_lists();
    // Two usage screens, two help texts, six places of the man pages, five completion lists.
    EXPECT_EQ(lists.size(), 15u);
    for (const written_list& list : lists)
        EXPECT_EQ(list.listed, listed_names(kanji_codes, list.kanji_only)) << list.where;
    EXPECT_EQ(lists_that_differ(kanji_codes), std::vector<std::string>{});

    // A code added to the table is missed by every written list until it is written there.
    std::vector<std::string> where;
    for (const written_list& list : lists) where.push_back(list.where);
    EXPECT_EQ(lists_that_differ(dummy_codes), where);
}

}  // namespace
