// SPDX-License-Identifier: MIT
// A source file whose size changes between its open and the end of its reading (another
// program appends to it or cuts it) is no whole file: the conversion stops with the read error
// before the label is written, whatever the code of the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/messages.h"
#include "convert/convert_file.h"
#include "convert/diskette_fixture.h"
#include "dos/dos.h"
#include "drive/bios.h"
#include "driver/console_events.h"
#include "driver/driver.h"
#include "index/index_image.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

struct size_row {
    const char* what;
    const char* kanji_code;  // the /KC option
    source_encoding source;
    bool grows;  // else cut to half its size
};

TEST(SourceSize, ChangedWhileReadEndsWithTheReadError) {
    const size_row rows[] = {
        {"Shift-JIS, grows", "/KC=JEF", source_encoding::shift_jis, true},
        {"Shift-JIS, cut", "/KC=JEF", source_encoding::shift_jis, false},
        {"UTF-8, grows", "/KC=JEF", source_encoding::utf8, true},
        {"UTF-8, cut", "/KC=JEF", source_encoding::utf8, false},
        {"automatic, grows", "/KC=KEIS", source_encoding::automatic, true},
        {"automatic, cut", "/KC=KEIS", source_encoding::automatic, false},
        {"binary, grows", "/KC=BINARY", source_encoding::shift_jis, true},
        {"binary, cut", "/KC=BINARY", source_encoding::shift_jis, false},
    };
    std::string lines;
    for (int n = 0; n < 3000; ++n) lines += "line " + std::to_string(n) + " 日本\n";
    for (const size_row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = test::make_temp_dir();
        const std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
        const std::string file = dir + "/X.TXT";
        test::write_file(file, lines);
        test::console_outcome outcome;
        {
            bound_drive a(test::drives(), 0, dir), b(test::drives(), 1, image);
            outcome = test::capture_console([&] {
                std::vector<std::string> words = {"hostdisk", "a:X.TXT", "b:", row.kanji_code};
                std::vector<char*> argv;
                for (std::string& w : words) argv.push_back(w.data());
                run of_run;
                settings_record& settings = of_run.settings;
                console_events events(settings);
                of_run.events = &events;
                read_run_settings(of_run, static_cast<int>(argv.size()), argv.data());
                settings.source = row.source;
                prepare_index_image(of_run);
                auto mode = settings.kanji_code == kanji_binary ? dos_open_mode::binary
                                                                : dos_open_mode::text;
                std::unique_ptr<dos_file> opened = dos_open("a:X.TXT", mode);
                ASSERT_NE(opened, nullptr);
                // Another program changes the file that the conversion has open.
                if (row.grows)
                    test::write_file(file, lines + lines);
                else
                    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(lines.size() / 2)), 0);
                convert_file(of_run, "a:", "X.TXT", "", std::move(opened));
            });
            bios_release_drives(test::drives());
        }
        EXPECT_EQ(outcome.code, 1);
        const std::string message = test::sjis_of(text::file_read_error, "a:X.TXT");
        ASSERT_GE(outcome.err.size(), message.size()) << outcome.err;
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - message.size()), message);
        // The records written stay where no label points: the first label is still free.
        fixture::diskette_reader disk(image, 256);
        EXPECT_EQ(disk.label(8, 0).bytes, fixture::free_label(256, 8));
    }
}

}  // namespace
