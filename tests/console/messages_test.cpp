// SPDX-License-Identifier: MIT
// The console texts of hostdisk, written out here once more as the system shows them, byte for
// byte: a wrong entry in messages.h fails here (the other tests take their texts from the
// table). The help screens are pinned by help_test.
#include "console/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the fixed console texts to string literals typed into the tests, grouped by the stage of a
// run that they belong to. Each test passes a list of rows to one helper, which compares the
// constant from the text namespace with the literal beside it. The comparison is on the
// unconverted source text: no console encoding is applied, and conversions such as %s and %5d stay
// unexpanded. The tests share no state, so they can run in any order.
struct pinned_text {
    // Used only in the failure message, to tell which row differs.
    const char* name;
    const char* table;
    const char* expected;
};

// Wrapping the table pointer in std::string makes the comparison one of contents; two bare char
// pointers would be compared by address. EXPECT_EQ does not leave the loop, so one run reports
// every differing row of the list.
void expect_texts(std::initializer_list<pinned_text> texts) {
    for (const pinned_text& t : texts) EXPECT_EQ(std::string(t.table), t.expected) << t.name;
}

TEST(Messages, TheRun) {
    expect_texts({
        {"no_matching_file", text::no_matching_file, "指定されたファイルがありません\n"},
        {"banner", text::banner, "\n HOSTDISK (MS-DOS ==> IBMﾌｫｰﾏｯﾄ ﾌｧｲﾙｺﾝﾊﾞｰﾀｰ)  Ver. 2.00\n"},
        {"kanji_code_line", text::kanji_code_line, " (漢字ｺｰﾄﾞ : %s)\n\n"},
    });
}

// The ３ in too_many_extensions is a full-width digit, so an ASCII 3 would fail the comparison.
TEST(Messages, TheCommandLine) {
    expect_texts({
        {"bad_parameters", text::bad_parameters, "パラメータの指定に誤りがあります\n"},
        {"bad_destination_drive", text::bad_destination_drive,
         "転送先ドライブ番号の指定に誤りがあります\n"},
        {"bad_option", text::bad_option, "オプションパラメータの記述に誤りがあります\n"},
        {"bad_record_length", text::bad_record_length, "レコード長の指定に誤りがあります\n"},
        {"too_many_extensions", text::too_many_extensions,
         "ラベル拡張数は３までしか処理出来ません.\n"},
        {"extension_not_possible", text::extension_not_possible, "ラベル拡張数出来ません.\n"},
        {"blocking_factor_too_large", text::blocking_factor_too_large,
         "ブロック化係数が大きすぎます\n"},
        {"not_enough_memory", text::not_enough_memory,
         "プログラム実行に必要なメモリーが足りません\n"},
    });
}

TEST(Messages, DiskErrors) {
    expect_texts({
        {"disk_error_begin", text::disk_error_begin, "\n\033[1m"},
        {"disk_error_end", text::disk_error_end, "\033[0m"},
        {"disk_error_drive_number", text::disk_error_drive_number,
         "ドライブ番号に誤りがあります.\n"},
        {"disk_error_not_ready", text::disk_error_not_ready, "ドライブの準備が出来ていません.\n"},
        {"disk_error_write_protected", text::disk_error_write_protected,
         "ライトプロテクトされています.\n"},
        {"disk_error_deleted_mark", text::disk_error_deleted_mark,
         "削除データマークがありました.\n"},
        {"disk_error_record_not_found", text::disk_error_record_not_found,
         "レコードが見つかりません.\n"},
        {"disk_error_crc", text::disk_error_crc, "ＣＲＣエラー.\n"},
        {"disk_error_data_lost", text::disk_error_data_lost, "データの欠落エラー.\n"},
        {"disk_error_time_over", text::disk_error_time_over, "タイムオーバー.\n"},
        {"disk_error_dma", text::disk_error_dma, "ＤＭＡエラー.\n"},
    });
}

// disk_full returns to column one and writes over the line already there; the closing \033[0K
// erases whatever of a longer line is left to the right.
TEST(Messages, DriveTypeAndDiskFull) {
    expect_texts({
        {"not_a_1mb_floppy", text::not_a_1mb_floppy,
         "転送先ドライブが１ＭＢフロッピーではありません\n"},
        {"disk_full", text::disk_full, "\r\033[1mディスクが一杯です.\033[0m\033[0K\n"},
    });
}

TEST(Messages, VolumeLabel) {
    expect_texts({
        {"bad_volume_label", text::bad_volume_label, "ボリュームラベルが不正です.\n"},
        {"bad_extension_indicator", text::bad_extension_indicator, "ラベル拡張標識が不正です.\n"},
        {"extension_on_other_sector_size", text::extension_on_other_sector_size,
         "256ﾊﾞｲﾄ/ｾｸﾀ以外のフロッピーがラベル拡張されています.\n"},
    });
}

// The gap before [y/n] in format_question is a full-width space, not an ASCII blank.
TEST(Messages, LogicalFormat) {
    expect_texts({
        {"highlight_on", text::highlight_on, "\033[1m"},
        {"highlight_off", text::highlight_off, "\033[0m"},
        {"format_warning", text::format_warning, "フロッピー内の全てのファイルを消去します. "},
        {"format_question", text::format_question, "よろしいですか　[y/n] "},
        {"format_aborted", text::format_aborted, "\n中止します.\n"},
        {"erase_line", text::erase_line, "\r\033[0K"},
        {"formatting_index", text::formatting_index, "インデックスシリンダの初期化中"},
    });
}

// record_counter steps back 7 columns, the width of "(%5d)" up to 99999, so each number lands on
// the one before. The seven blanks ending file_line_data_set give the first counter its room.
// cursor_back_13 covers those 7 columns plus 6 for the three double-width characters of 変換中.
TEST(Messages, ConversionOfAFile) {
    expect_texts({
        {"file_line_name", text::file_line_name, "%12s --> "},
        {"file_line_data_set", text::file_line_data_set, "%8s  変換中       "},
        {"record_counter", text::record_counter, "\033[7D(%5d)"},
        {"cursor_back_13", text::cursor_back_13, "\033[13D"},
        {"file_read_error", text::file_read_error, "ファイル読込エラー : %s\n"},
        {"duplicate_data_set", text::duplicate_data_set,
         "同名のファイルが既に存在するので変換しません.\n"},
        {"index_full", text::index_full, "ファイルが作成できません(INDEX FULL)\n"},
        {"record_count_done", text::record_count_done, "レコード数 : %5d\n"},
        {"date_warning", text::date_warning, "setftime err\n"},
    });
}

}  // namespace
