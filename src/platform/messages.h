// Every text that hostdisk shows on its console, in one place.
//
// The texts are UTF-8 here so that they can be read; the console writes them in Shift-JIS
// (console.h). "\033" is ESC: "\033[1m" highlight, "\033[0m" normal, "\033[0K" erase to the end
// of the line, "\033[7D" and "\033[13D" cursor left 7 or 13 columns. Half-width katakana stay
// half-width, full-width characters full-width: each one is one character of the original screens.
#pragma once

namespace text {

// ---- help screens: one output call per line ----
inline constexpr const char* usage_screen[] = {
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   (FMR/Panacom-M)  Ver. 2.00\n",
    "使用方法\n",
    "   hostdisk <source> <dest.> [/Rxx][/Bxx][/Kx][/Fx][/KC=xxx]\n",
    "   hostdisk /H\n",
    "      source : 転送元ファイル名(ﾜｲﾙﾄﾞｶｰﾄﾞ可)      必須\n",
    "      dest.  : 転送先ドライブ名                   必須\n",
    "      /Rxx   : レコード長(省略時 80 とみなす)\n",
    "      /Bxx   : ブロック化係数(省略時自動ブロッキングを行う)\n",
    "      /Kx    : 漢字シフトコード指定(省略時/K0とみなす）\n",
    "               K0 : 漢字をシフトコード付で変換\n",
    "               K1 : 漢字をシフトコード無で変換\n",
    "               K2 : 漢字コード無変換\n",
    "      /Fx    : 変換処理前に論理ﾌｫｰﾏｯﾄ(全ﾌｧｲﾙ消去)を行う\n",
    "               x : ラベル拡張数(単位ｼﾘﾝﾀﾞ x=0-3､ 256ﾊﾞｲﾄ/ｾｸﾀのみ有効)\n",
    "               xが0､または省略時ラベル拡張は行わない\n",
    "      /KC=xxx: 漢字コードの種類指定\n",
    "               xxx は JEF､KEIS､EJSE､INTERNAL､BINARY の何れか\n",
    "               省略時は環境変数 \"KC\" にｾｯﾄされているｺｰﾄﾞが用いられる\n",
    "      /H     : HELP表示\n",
    "               各パラメータの指定例の表示\n",
};

// The last line has no line end: the screen ends in the middle of a line.
inline constexpr const char* examples_screen[] = {
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   (FMR/Panacom-M)  Ver. 2.00\n",
    "パラメータ指定例\n",
    "   hostdisk a:*.* b: /B25\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      (ﾚｺｰﾄﾞ長80, ﾌﾞﾛｯｸ化係数25, 漢字をｼﾌﾄｺｰﾄﾞ付で変換)\n\n",
    "   hostdisk \\data\\datafile b: /R100 /K1\n",
    "      ｶﾚﾝﾄﾄﾞﾗｲﾌﾞのﾌｧｲﾙ\"\\DATA\\DATAFILE\"を変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      (ﾚｺｰﾄﾞ長100, 漢字をｼﾌﾄｺｰﾄﾞ無しで変換)\n\n",
    "   hostdisk a:*.* b: /F\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      変換処理前にBﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰを初期化する(ﾗﾍﾞﾙ拡張なし)\n\n",
    "   hostdisk a:*.* b: /F2\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      変換処理前にBﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰを初期化する(ﾗﾍﾞﾙ拡張数=2)\n\n",
    "\"/\"で始まるパラメータは任意に組み合わせて使うことが出来ます\n",
    "初期化指定時のラベル拡張数は256ﾊﾞｲﾄ/ｾｸﾀのフロッピーでしか指定出来ません\n",
    "初期化はﾌﾛｯﾋﾟｰのｲﾝﾃﾞｯｸｽ･ｼﾘﾝﾀﾞの初期化のみを行います",
};

// ---- driver ----
inline constexpr char no_matching_file[] = "指定されたファイルがありません\n";
inline constexpr char banner[] =
    "\n HOSTDISK (MS-DOS ==> IBMﾌｫｰﾏｯﾄ ﾌｧｲﾙｺﾝﾊﾞｰﾀｰ)  (FMR/Panacom-M)  Ver. 2.00\n";
inline constexpr char kanji_code_line[] = " (漢字ｺｰﾄﾞ : %s)\n\n";  // the kanji code's name

// ---- command line ----
inline constexpr char bad_parameters[] = "パラメータの指定に誤りがあります\n";
inline constexpr char bad_destination_drive[] = "転送先ドライブ番号の指定に誤りがあります\n";
inline constexpr char bad_option[] = "オプションパラメータの記述に誤りがあります\n";
inline constexpr char bad_record_length[] = "レコード長の指定に誤りがあります\n";
inline constexpr char too_many_extensions[] = "ラベル拡張数は３までしか処理出来ません.\n";
inline constexpr char extension_not_possible[] = "ラベル拡張数出来ません.\n";
inline constexpr char blocking_factor_too_large[] = "ブロック化係数が大きすぎます\n";
inline constexpr char not_enough_memory[] = "プログラム実行に必要なメモリーが足りません\n";

// ---- disk errors: opened by disk_error_begin, closed by disk_error_end ----
inline constexpr char disk_error_begin[] = "\n\033[1m";
inline constexpr char disk_error_end[] = "\033[0m";
inline constexpr char disk_error_drive_number[] = "ドライブ番号に誤りがあります.\n";
// One message per bit of the status's low byte, from bit 0 (01h) to bit 7 (80h).
inline constexpr const char* disk_error_bits[8] = {
    "ドライブの準備が出来ていません.\n",  // 01h not ready
    "ライトプロテクトされています.\n",    // 02h write protected
    "削除データマークがありました.\n",    // 04h deleted data mark
    "レコードが見つかりません.\n",        // 08h record not found
    "ＣＲＣエラー.\n",                    // 10h CRC error
    "データの欠落エラー.\n",              // 20h data lost
    "タイムオーバー.\n",                  // 40h time over
    "ＤＭＡエラー.\n",                    // 80h DMA error
};

// ---- drive type and disk full ----
inline constexpr char not_a_1mb_floppy[] = "転送先ドライブが１ＭＢフロッピーではありません\n";
inline constexpr char disk_full[] = "\r\033[1mディスクが一杯です.\033[0m\033[0K\n";

// ---- volume label ----
inline constexpr char bad_volume_label[] = "ボリュームラベルが不正です.\n";
inline constexpr char bad_extension_indicator[] = "ラベル拡張標識が不正です.\n";
// The count above 3 uses too_many_extensions.
inline constexpr char extension_on_other_sector_size[] =
    "256ﾊﾞｲﾄ/ｾｸﾀ以外のフロッピーがラベル拡張されています.\n";

// ---- logical format ----
inline constexpr char highlight_on[] = "\033[1m";
inline constexpr char highlight_off[] = "\033[0m";
inline constexpr char format_warning[] = "フロッピー内の全てのファイルを消去します. ";
inline constexpr char format_question[] = "よろしいですか　[y/n] ";  // the space before [ is full-width
inline constexpr char format_aborted[] = "\n中止します.\n";
inline constexpr char erase_line[] = "\r\033[0K";
inline constexpr char formatting_index[] = "インデックスシリンダの初期化中";

// ---- file conversion ----
inline constexpr char file_line_name[] = "%12s --> ";                 // the file name
inline constexpr char file_line_data_set[] = "%8s  変換中       ";     // the data set name
inline constexpr char record_counter[] = "\033[7D(%5d)";            // records so far
inline constexpr char cursor_back_13[] = "\033[13D";
inline constexpr char file_read_error[] = "ファイル読込エラー : %s\n";  // the full path
inline constexpr char duplicate_data_set[] = "同名のファイルが既に存在するので変換しません.\n";
inline constexpr char index_full[] = "ファイルが作成できません(INDEX FULL)\n";
inline constexpr char record_count_done[] = "\033[13Dレコード数 : %5d\n";
inline constexpr char date_warning[] = "setftime err\n";  // standard output

// ---- the host ----
// Before the write-protect message (which ends its line): an IMD with more than one hard link
// is not written.
inline constexpr char image_has_links[] =
    "\nイメージファイルにハードリンクが複数あるので書き込みません. コピーして使ってください.";
// A trace or log variable (its name) that names an image: nothing is written to it.
inline constexpr char trace_names_image[] =
    "warning: %s names a diskette image; nothing is written to it\n";

}  // namespace text
