// SPDX-License-Identifier: MIT
// Every text that hostdisk shows on its console, in one place.
//
// The texts are UTF-8 here so that they can be read; the console writes them in its encoding
// (console.h). "\033" is ESC: "\033[1m" highlight, "\033[0m" normal, "\033[0K" erase to the end
// of the line, "\033[7D" and "\033[13D" cursor left 7 or 13 columns. Half-width katakana stay
// half-width, full-width characters full-width: each one is one character of the original screens.
#pragma once

namespace text {

// ---- help screens: one output call per line ----
inline constexpr const char* usage_screen[] = {
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   Ver. 2.00\n",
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
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   Ver. 2.00\n",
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
inline constexpr char version[] = "hostdisk 2.0.0\n";  // --version
inline constexpr char no_matching_file[] = "指定されたファイルがありません\n";
inline constexpr char banner[] = "\n HOSTDISK (MS-DOS ==> IBMﾌｫｰﾏｯﾄ ﾌｧｲﾙｺﾝﾊﾞｰﾀｰ)  Ver. 2.00\n";
inline constexpr char kanji_code_line[] = " (漢字ｺｰﾄﾞ : %s)\n\n";  // the kanji code's name

// ---- command line ----
inline constexpr char bad_parameters[] = "パラメータの指定に誤りがあります\n";
// After a stop of the command line, on the locale console only, when the arguments before the
// destination are several host files that exist: a wildcard that the shell expanded.
inline constexpr char quote_the_source[] =
    "転送元がシェルによってファイル名に展開されたようです. "
    "転送元を引用符で囲んでください (例: hostdisk 'a:*.TXT' b:)\n";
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
// One message per detail bit of the status's low byte (disk_status.h pairs them).
inline constexpr char disk_error_not_ready[] = "ドライブの準備が出来ていません.\n";
inline constexpr char disk_error_write_protected[] = "ライトプロテクトされています.\n";
inline constexpr char disk_error_deleted_mark[] = "削除データマークがありました.\n";
inline constexpr char disk_error_record_not_found[] = "レコードが見つかりません.\n";
inline constexpr char disk_error_crc[] = "ＣＲＣエラー.\n";
inline constexpr char disk_error_data_lost[] = "データの欠落エラー.\n";
inline constexpr char disk_error_time_over[] = "タイムオーバー.\n";
inline constexpr char disk_error_dma[] = "ＤＭＡエラー.\n";

// ---- drive type and disk full ----
inline constexpr char not_a_1mb_floppy[] = "転送先ドライブが１ＭＢフロッピーではありません\n";
inline constexpr char disk_full[] = "\r\033[1mディスクが一杯です.\033[0m\033[0K\n";
// The same on the locale console: on a line of its own below the file's line, which stays.
inline constexpr char disk_full_on_new_line[] = "\n\033[1mディスクが一杯です.\033[0m\n";
// After disk_full, on a console of the locale only: the active label whose extent cannot be
// read, by its place and name ("00011/0 STOCK"); nothing was written.
inline constexpr char damaged_label[] =
    "ラベル %s が壊れているので書き込みません (hostdisk-image check で確認してください)\n";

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
inline constexpr char format_question[] =
    "よろしいですか　[y/n] ";  // the space before [ is full-width
inline constexpr char format_aborted[] = "\n中止します.\n";
inline constexpr char erase_line[] = "\r\033[0K";
inline constexpr char formatting_index[] = "インデックスシリンダの初期化中";

// ---- file conversion ----
inline constexpr char file_line_name[] = "%12s --> ";               // the file name
inline constexpr char file_line_data_set[] = "%8s  変換中       ";  // the data set name
inline constexpr char record_counter[] = "\033[7D(%5d)";            // records so far
inline constexpr char record_counter_wide[] = "\033[%dD(%5d)";      // the same past 99,999
inline constexpr char cursor_back_13[] = "\033[13D";
inline constexpr char cursor_back[] = "\033[%dD";  // over 変換中 and a counter past 99,999
inline constexpr char file_read_error[] = "ファイル読込エラー : %s\n";  // the full path
inline constexpr char duplicate_data_set[] = "同名のファイルが既に存在するので変換しません.\n";
// The same refusal on the locale console: the data set, the host file
inline constexpr char duplicate_data_set_of_file[] =
    "同名のデータセット %s が既に存在するので %s は変換しません.\n";
inline constexpr char index_full[] = "ファイルが作成できません(INDEX FULL)\n";
// After a full diskette, INDEX FULL or a damaged label, on the locale console only: the
// matched files whose data sets were not made, the one that did not fit among them (a count).
inline constexpr char files_not_converted[] = "%d 個のファイルは変換されていません.\n";
// After console_back_over_counter (console.h), which gives "\033[13D" up to 99,999 records.
inline constexpr char record_count_done[] = "レコード数 : %5d\n";
inline constexpr char date_warning[] = "setftime err\n";  // standard output

// ---- the MS-DOS names of host files (on the locale console only) ----
// the host file, its own alias, the host file that has that name, the name it takes instead
inline constexpr char alias_taken[] = "%s : 別名 %s は %s のものなので %s とします\n";

// ---- names that name nothing: the run goes on with the code given last ----
// the argument, the kanji code used
inline constexpr char unnamed_kanji_code_option[] =
    "%s は漢字コードの種類ではありません. %s で変換します\n";
// KC's value, the kanji code used
inline constexpr char unnamed_kanji_code_variable[] =
    "環境変数 \"KC\" の値 \"%s\" は漢字コードの種類ではありません. %s で変換します\n";
// HOSTDISK_SOURCE's value
inline constexpr char unnamed_source_encoding[] =
    "環境変数 \"HOSTDISK_SOURCE\" の値 \"%s\" は sjis､utf-8､auto の何れでもありません. "
    "Shift-JIS として変換します\n";
// HOSTDISK_JEF_ORDER's value
inline constexpr char unnamed_jef_order[] =
    "環境変数 \"HOSTDISK_JEF_ORDER\" の値 \"%s\" は 1983､1978 の何れでもありません. "
    "1983 年の順で変換します\n";

// ---- the code of a source file: one line each, behind the file's line ----
// the file name
inline constexpr char source_looks_utf8[] =
    "%s は UTF-8 のようですが Shift-JIS として変換しました "
    "(HOSTDISK_SOURCE=utf-8 で UTF-8 から変換)\n";
// the file name (HOSTDISK_SOURCE=auto)
inline constexpr char source_chosen_utf8[] = "%s : UTF-8 から変換しました\n";
inline constexpr char source_chosen_sjis[] = "%s : Shift-JIS から変換しました\n";
// the file name, the count (a count); then the lines ("3, 7, 12"), their count the count
inline constexpr char source_unconverted[] = "%s : Shift-JIS にない文字 %d 個を〓にしました";
inline constexpr char source_unconverted_lines[] = " (行 %s)\n";

// ---- the host ----
// Before the write-protect message (which ends its line): an IMD with more than one hard link
// is not written.
inline constexpr char image_has_links[] =
    "\nイメージファイルにハードリンクが複数あるので書き込みません. コピーして使ってください.";
// A trace or log variable (its name) whose file is refused or fails: said once, and nothing
// (more) is written to it. One that names a diskette image (a file that a drive letter binds,
// that a run holds, or that an image format takes for its own):
inline constexpr char trace_names_image[] =
    "警告: %s はディスケットのイメージファイルを指しているので書き込みません\n";
// One that names a directory, a FIFO, a device:
inline constexpr char trace_not_regular[] =
    "警告: %s は通常のファイルを指していないので書き込みません\n";
// One whose file cannot be opened or made (the system's reason):
inline constexpr char trace_cannot_open[] =
    "警告: %s のファイルが開けないので書き込みません (%s)\n";
// One whose file could not be written (the system's reason: a full disk):
inline constexpr char trace_write_failed[] =
    "警告: %s のファイルに書き込めなくなったのでこれ以上書き込みません (%s)\n";
// At the end of a run whose text for standard output could not be written (a full disk, a
// closed pipe): the run ends with exit code 1.
inline constexpr char stdout_failed[] = "標準出力に書き込めません.\n";

// ---- the drive configuration file: each stops the run before anything is opened ----
// the file, the system's reason
inline constexpr char drives_file_unreadable[] = "ドライブ設定ファイル %s が読めません (%s)\n";
// the file
inline constexpr char drives_file_not_owned[] =
    "ドライブ設定ファイル %s は他のユーザーのものなので読みません\n";
inline constexpr char drives_file_writable[] =
    "ドライブ設定ファイル %s は他のユーザーが書き込めるので読みません (chmod o-w で直ります)\n";
// the file, the line's number, the line
inline constexpr char drives_bad_line[] =
    "%s の %d 行目 \"%s\" はドライブ名 (a: から p:) とパスの形ではありません\n";
// the file, the line's number, the letter ("b:"), the line that bound it before
inline constexpr char drives_letter_twice[] = "%s の %d 行目: %s は %d 行目で指定済みです\n";
// the file, the line's number, what cannot be expanded ("~user", "$TMP")
inline constexpr char drives_cannot_expand[] =
    "%s の %d 行目: %s は展開できません (展開するのは ~ と $HOME だけです)\n";

}  // namespace text

// ---- the texts above in English, shown under a locale whose language is English ----
// Each row pairs a text with its English, one row for each text however often it is shown
// (the examples repeat the title and a line); a text without a row is the same in both. The
// English keeps the original's escapes and its columns where the cursor moves back over them.
// A text that shows a count (console_format_count) has its English for one as well.
namespace text {

struct translation {
    const char* japanese;
    const char* english;
    const char* english_one = nullptr;  // the English when the count is 1
};

inline constexpr translation english_texts[] = {
    {usage_screen[0], "HOSTDISK    MS-DOS ==> IBM format   Ver. 2.00\n"},
    {usage_screen[1], "Usage\n"},
    {usage_screen[4], "      source : source file name (wildcards allowed)   required\n"},
    {usage_screen[5], "      dest.  : destination drive                    required\n"},
    {usage_screen[6], "      /Rxx   : record length (80 when omitted)\n"},
    {usage_screen[7], "      /Bxx   : blocking factor (automatic blocking when omitted)\n"},
    {usage_screen[8], "      /Kx    : kanji shift codes (/K0 when omitted)\n"},
    {usage_screen[9], "               K0 : convert kanji with shift codes\n"},
    {usage_screen[10], "               K1 : convert kanji without shift codes\n"},
    {usage_screen[11], "               K2 : do not convert kanji codes\n"},
    {usage_screen[12], "      /Fx    : logical format (erases all files) before the conversion\n"},
    {usage_screen[13],
     "               x : label extension cylinders (x=0-3, only with 256-byte sectors)\n"},
    {usage_screen[14], "               x of 0 or omitted: no label extension\n"},
    {usage_screen[15], "      /KC=xxx: kind of kanji code\n"},
    {usage_screen[16], "               xxx is one of JEF, KEIS, EJSE, INTERNAL, BINARY\n"},
    {usage_screen[17],
     "               when omitted, the code set in the environment variable \"KC\" is used\n"},
    {usage_screen[18], "      /H     : help\n"},
    {usage_screen[19], "               shows examples of each parameter\n"},

    {examples_screen[1], "Examples\n"},
    {examples_screen[3], "      converts every file of drive A and stores it on drive B\n"},
    {examples_screen[4],
     "      (record length 80, blocking factor 25, kanji with shift codes)\n\n"},
    {examples_screen[6],
     "      converts the file \"\\DATA\\DATAFILE\" of the current drive and stores it on "
     "drive B\n"},
    {examples_screen[7], "      (record length 100, kanji without shift codes)\n\n"},
    {examples_screen[10],
     "      initialises the diskette in drive B first (no label extension)\n\n"},
    {examples_screen[13],
     "      initialises the diskette in drive B first (2 label extension cylinders)\n\n"},
    {examples_screen[14], "Parameters beginning with \"/\" may be combined freely\n"},
    {examples_screen[15],
     "A label extension count with initialisation is possible only on diskettes with 256-byte "
     "sectors\n"},
    {examples_screen[16], "The initialisation initialises only the index cylinder of the diskette"},

    {no_matching_file, "The specified file does not exist\n"},
    {banner, "\n HOSTDISK (MS-DOS ==> IBM format file converter)  Ver. 2.00\n"},
    {kanji_code_line, " (kanji code : %s)\n\n"},

    {bad_parameters, "The parameters are wrong\n"},
    {quote_the_source,
     "The source seems to have been expanded into file names by the shell: quote it (for "
     "example hostdisk 'a:*.TXT' b:)\n"},
    {bad_destination_drive, "The destination drive is wrong\n"},
    {bad_option, "An option is written wrongly\n"},
    {bad_record_length, "The record length is wrong\n"},
    {too_many_extensions, "At most 3 label extensions can be handled.\n"},
    {extension_not_possible, "Label extension is not possible.\n"},
    {blocking_factor_too_large, "The blocking factor is too large\n"},
    {not_enough_memory, "Not enough memory to run the program\n"},

    {disk_error_drive_number, "The drive number is wrong.\n"},
    {disk_error_not_ready, "The drive is not ready.\n"},
    {disk_error_write_protected, "The diskette is write-protected.\n"},
    {disk_error_deleted_mark, "A deleted data mark was found.\n"},
    {disk_error_record_not_found, "Record not found.\n"},
    {disk_error_crc, "CRC error.\n"},
    {disk_error_data_lost, "Data lost.\n"},
    {disk_error_time_over, "Time over.\n"},
    {disk_error_dma, "DMA error.\n"},

    {not_a_1mb_floppy, "The destination drive is not a 1 MB floppy drive\n"},
    {disk_full, "\r\033[1mThe diskette is full.\033[0m\033[0K\n"},
    {disk_full_on_new_line, "\n\033[1mThe diskette is full.\033[0m\n"},
    {damaged_label, "Label %s is damaged, so nothing is written (see hostdisk-image check)\n"},

    {bad_volume_label, "The volume label is invalid.\n"},
    {bad_extension_indicator, "The label extension indicator is invalid.\n"},
    {extension_on_other_sector_size, "A diskette without 256-byte sectors has label extensions.\n"},

    {format_warning, "All files on the diskette will be erased. "},
    {format_question, "Are you sure? [y/n] "},
    {format_aborted, "\nStopped.\n"},
    {formatting_index, "Initialising the index cylinder"},

    // The word takes the 6 columns of 変換中: the count that follows steps back over it.
    {file_line_data_set, "%8s  saving       "},
    {file_read_error, "File read error : %s\n"},
    {duplicate_data_set, "A file of the same name exists already: not converted.\n"},
    {duplicate_data_set_of_file, "A data set %s exists already: %s is not converted.\n"},
    {index_full, "The file cannot be made (INDEX FULL)\n"},
    {files_not_converted, "%d files were not converted.\n", "%d file was not converted.\n"},
    {record_count_done, "records    : %5d\n"},  // after console_back_over_counter

    {stdout_failed, "Standard output cannot be written.\n"},

    {drives_file_unreadable, "The drive configuration file %s cannot be read (%s)\n"},
    {drives_file_not_owned,
     "The drive configuration file %s belongs to another user, so it is not read\n"},
    {drives_file_writable,
     "The drive configuration file %s can be written by other users, so it is not read (chmod "
     "o-w fixes this)\n"},
    {drives_bad_line, "%s, line %d: \"%s\" is not a drive letter (a: to p:) followed by a path\n"},
    {drives_letter_twice, "%s, line %d: %s is bound on line %d already\n"},
    {drives_cannot_expand, "%s, line %d: %s cannot be expanded (only ~ and $HOME are)\n"},

    {image_has_links,
     "\nThe image file has more than one hard link, so it is not written. Use a copy."},
    {trace_names_image, "warning: %s names a diskette image; nothing is written to it\n"},
    {trace_not_regular, "warning: %s names no regular file; nothing is written to it\n"},
    {trace_cannot_open,
     "warning: %s names a file that cannot be opened (%s); nothing is written to it\n"},
    {trace_write_failed,
     "warning: %s: writing its file failed (%s); nothing more is written to it\n"},

    {alias_taken, "%s : its alias %s is the name of %s, so it is %s\n"},

    {unnamed_kanji_code_option, "%s names no kanji code. Converting in %s\n"},
    {unnamed_kanji_code_variable,
     "The environment variable \"KC\" is \"%s\", which names no kanji code. Converting in %s\n"},
    {unnamed_source_encoding,
     "The environment variable \"HOSTDISK_SOURCE\" is \"%s\", none of sjis, utf-8, auto. "
     "Converting from Shift-JIS\n"},
    {unnamed_jef_order,
     "The environment variable \"HOSTDISK_JEF_ORDER\" is \"%s\", neither 1983 nor 1978. "
     "Converting in the 1983 order\n"},
    {source_looks_utf8,
     "%s looks like UTF-8 but was converted as Shift-JIS (HOSTDISK_SOURCE=utf-8 converts from "
     "UTF-8)\n"},
    {source_chosen_utf8, "%s : converted from UTF-8\n"},
    {source_chosen_sjis, "%s : converted from Shift-JIS\n"},
    {source_unconverted, "%s : %d characters with no Shift-JIS form became the geta mark (81 AC)",
     "%s : %d character with no Shift-JIS form became the geta mark (81 AC)"},
    {source_unconverted_lines, " (lines %s)\n", " (line %s)\n"},
};

}  // namespace text
