// SPDX-License-Identifier: MIT
// Every text that hostdisk-image shows, in one place. It is our own tool: its texts are
// English, messages go to standard error and results to standard output.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace image_text {

// A text of this table with its values filled in, as printf fills them.
[[gnu::format(printf, 1, 2)]] inline std::string formatted(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, again);
    va_end(again);
    out.resize(out.size() - 1);
    return out;
}

inline constexpr char version[] = "hostdisk-image 2.0.0\n";

// ---- the program as a whole ----
inline constexpr char usage[] =
    "Usage: hostdisk-image COMMAND [ARGUMENTS]\n"
    "       hostdisk-image --help | --version\n"
    "\n"
    "Makes and inspects IBM exchange diskette images (D88 or IMD) for hostdisk.\n"
    "\n"
    "Commands:\n";
inline constexpr char command_line[] = "  %-10s %s\n";  // name, summary
inline constexpr char usage_end[] =
    "\n"
    "Run 'hostdisk-image COMMAND --help' for the arguments of a command. Options may stand\n"
    "before or after the arguments; '--' ends them, so that an argument that begins with '-'\n"
    "follows it: hostdisk-image extract disk.d88 -- -DASH\n"
    "Exit codes: 0 done, 1 failed, 2 usage error.\n";
inline constexpr char no_command[] = "hostdisk-image: no command given\n";
inline constexpr char unknown_command[] = "hostdisk-image: unknown command '%s'\n";
inline constexpr char try_help[] = "Try 'hostdisk-image --help'.\n";
inline constexpr char try_command_help[] = "Try 'hostdisk-image %s --help'.\n";  // the command
// "hostdisk-image" and the command; why
inline constexpr char output_failed[] = "%s: cannot write standard output: %s\n";
inline constexpr char reason_write_failed[] = "a write failed";
// "hostdisk-image" and the command
inline constexpr char out_of_memory[] = "%s: not enough memory\n";
inline constexpr char command_out_of_memory[] = "hostdisk-image %s: not enough memory\n";

// ---- usage errors of a command (the command's name comes first) ----
inline constexpr char unknown_option[] = "hostdisk-image %s: unknown option '%s'\n";
inline constexpr char missing_value[] = "hostdisk-image %s: option '%s' needs a value\n";
inline constexpr char bad_value[] = "hostdisk-image %s: invalid value '%s' for %s (%s)\n";
inline constexpr char missing_image[] = "hostdisk-image %s: no IMAGE given\n";
inline constexpr char extra_argument[] = "hostdisk-image %s: unexpected argument '%s'\n";

// ---- create ----
inline constexpr char create_summary[] = "make a new, formatted blank diskette image";
inline constexpr char create_usage[] =
    "Usage: hostdisk-image create IMAGE [--sector-size 256|512|1024]\n"
    "                             [--extension-cylinders 0-3] [--format d88|imd] [--force]\n"
    "\n"
    "Makes a new blank diskette image: every track physically formatted in the IBM exchange\n"
    "layout, and the label area (ERMAP, VOL1, free data set labels DATA08 ...) written the\n"
    "way hostdisk /F writes it. The diskette is ready for hostdisk.\n"
    "\n"
    "  --sector-size N           bytes per data sector: 256 (default), 512 or 1024\n"
    "  --extension-cylinders X   label extension cylinders, 0 (default) to 3;\n"
    "                            only with 256-byte sectors\n"
    "  --format d88|imd          image format; default: from the name's extension\n"
    "                            (.d88 .d77 .88d: D88, .imd: IMD), else D88\n"
    "  --force                   replace IMAGE if it exists\n";
inline constexpr char sector_size_values[] = "256, 512 or 1024";
inline constexpr char extension_values[] = "0 to 3";
inline constexpr char format_values[] = "d88 or imd";
inline constexpr char extensions_need_256[] =
    "hostdisk-image create: label extension cylinders need 256-byte sectors "
    "(--sector-size 256)\n";
inline constexpr char image_exists[] =
    "hostdisk-image create: %s already exists (use --force to replace it)\n";
inline constexpr char cannot_create[] = "hostdisk-image create: cannot create %s: %s\n";
inline constexpr char only_regular_files[] =
    "it is not a regular file (--force replaces only a regular file, or the one a link names)";
inline constexpr char has_other_links[] =
    "the file has more than one hard link, so it is not replaced (its other names would keep "
    "the old file); remove the other names or use another name";
inline constexpr char label_area_failed[] =
    "hostdisk-image create: the label area of %s could not be written\n";
// path, format, sector size, extension cylinders, free labels
inline constexpr char created[] =
    "%s: %s image, %d-byte data sectors, %d label extension cylinders, %d free labels\n";

// ---- reading a diskette: list, extract, check, map ----
inline constexpr char cannot_open[] = "hostdisk-image %s: cannot open %s: %s\n";  // command, path
inline constexpr char not_a_file[] = "not a regular file";
inline constexpr char reason_cannot_open[] = "the image cannot be opened: ";  // why
// command, path, what was being done, why it failed
inline constexpr char diskette_failed[] = "hostdisk-image %s: %s: %s failed: %s\n";
inline constexpr char reason_not_ready[] =
    "the drive is not ready (the file is no readable D88 or IMD image, or another run is "
    "using it)";
inline constexpr char reason_d88_header_cut[] =
    "the file is a D88 image cut short inside its header (the drive is not ready)";
inline constexpr char reason_imd_no_comment_end[] =
    "the file is an IMD image whose comment has no end (no 1Ah byte; the drive is not ready)";
inline constexpr char reason_write_protected[] = "the image is write-protected";
// After reason_write_protected: why, for an IMD that would have to be written anew.
inline constexpr char reason_hard_links[] =
    ": the image file has more than one hard link, so it is not written (writing it anew would "
    "leave its other names with the old diskette); use a copy";
inline constexpr char reason_deleted[] = "a sector has a deleted-data mark";
inline constexpr char reason_not_found[] = "the sector is not on the image (record not found)";
inline constexpr char reason_crc[] = "the sector has a data error (CRC error)";
inline constexpr char reason_data_lost[] = "the host file system failed (data lost)";
inline constexpr char reason_time_over[] = "time over";
inline constexpr char reason_dma[] = "DMA error";
inline constexpr char reason_drive_number[] = "the drive letter is not bound to the image";
inline constexpr char reason_volume_label[] =
    "the volume label is invalid (position 76 holds no physical record length code 0 to 3)";
inline constexpr char reason_extension_indicator[] =
    "the label extension indicator (position 65 of the volume label) is invalid";
inline constexpr char reason_too_many_extensions[] =
    "the volume label names more than 3 label extension cylinders";
inline constexpr char reason_extension_sector_size[] =
    "the volume label names label extension cylinders on a diskette without 256-byte sectors";
inline constexpr char reason_memory[] = "not enough memory";
inline constexpr char reason_disk_full[] = "the diskette is full";
inline constexpr char reason_label_area_full[] = "no free data set label is left";
inline constexpr char reason_source_unreadable[] = "the file cannot be read";
inline constexpr char reason_source_changed[] =
    "the file cannot be read: its size changed while it was read";
inline constexpr char reason_unknown[] = "the diskette cannot be read";
inline constexpr char missing_name[] = "hostdisk-image %s: no NAME given\n";

// ---- a damaged label (an active extent that cannot be read): list, check, put ----
// the label's place and name ("00011/0 (STOCK)"), what is wrong with its extent
inline constexpr char damaged_label[] = "label %s is damaged: %s";
inline constexpr char damaged_label_run_check[] = "; run check";  // put adds it
// the field ("end of extent"), and its text or number
inline constexpr char extent_blank[] = "its %s is blank";
inline constexpr char extent_not_a_number[] = "its %s '%s' is not a number";
inline constexpr char extent_no_sector[] = "its %s %s is no sector of this diskette";
// the field, its number, the first and last sector of the data area
inline constexpr char extent_outside_data_area[] =
    "its %s %s lies outside the data area (%s to %s)";
// end of extent, beginning of extent
inline constexpr char extent_before_beginning[] =
    "its end of extent %s lies before its beginning %s";
// end of data, beginning of extent, the sector behind the end of extent
inline constexpr char extent_end_of_data_outside[] =
    "its end of data %s lies outside %s to %s (its extent and the sector behind it)";

// ---- list ----
inline constexpr char list_summary[] = "show the volume and the data sets of a diskette";
inline constexpr char list_usage[] =
    "Usage: hostdisk-image list IMAGE [--json] [--encoding utf-8|sjis]\n"
    "\n"
    "Shows what is on a diskette: the volume (data sector size, label extension cylinders,\n"
    "the VOL1 fields that are not blank), one row per active data set in label order, the\n"
    "free labels and the free data sectors behind the highest extent.\n"
    "\n"
    "  LABEL      the label's sector (CCHSS) and half (0: bytes 0-127, 1: 128-255)\n"
    "  BOE EOE    beginning and end of extent (CCHSS)\n"
    "  EOD        end of data: the first sector behind the data\n"
    "  BLOCK RECL block length and record length in bytes ('-': blank)\n"
    "  A          record attribute (B: blocked)\n"
    "  RECORDS    records held, from the extent, end of data, blocking and offset to the\n"
    "             next record space; '~' marks a count that cannot be exact (the reason\n"
    "             follows the table), '?' one that cannot be made\n"
    "  SECTORS    sectors of the extent, BYTES their bytes\n"
    "\n"
    "  --json        one JSON document for scripts instead (its fields: see the README)\n"
    "  --encoding E  utf-8 (the default) or sjis: the code of the names in the table\n";
inline constexpr char list_image[] = "Image:   %s\n";
// sector size, extension cylinders
inline constexpr char list_volume[] =
    "Volume:  %d-byte data sectors, %d label extension cylinders\n";
inline constexpr char list_vol1[] = "VOL1:    ";
inline constexpr char list_damaged[] =
    "Damaged: the image file is damaged; hostdisk will not write to it (hostdisk-image check "
    "shows where)\n";
inline constexpr char list_unreadable[] = "Unreadable: %s\n";  // unreadable_label_lines' line
inline constexpr char list_no_data_sets[] = "No data sets.\n";
inline constexpr char list_note[] = "(%d) %s: %s\n";  // note number, name, reason
inline constexpr char list_free_labels[] = "Free labels: %d of %d\n";
// sectors, bytes, first free sector, last sector of the data area
inline constexpr char list_free_data[] = "Free data:   %d sectors (%d bytes) from %s to %s\n";
inline constexpr char list_no_free_data[] = "Free data:   none (the data area is full)\n";
// damaged_label's text, or "label sector 00103 cannot be read"
inline constexpr char list_no_free_data_damaged[] =
    "Free data:   none: %s; hostdisk writes no data set to this diskette (see check)\n";

// ---- extract ----
inline constexpr char extract_summary[] = "write a data set's records back as text";
inline constexpr char extract_usage[] =
    "Usage: hostdisk-image extract IMAGE NAME [--kanji-code CODE] [--shift-mode 0|1|2]\n"
    "                              [--encoding sjis|utf-8] [--output FILE|-] [--raw]\n"
    "                              [--salvage]\n"
    "       hostdisk-image extract IMAGE --all [--output-dir DIR] [--force] [--output -]\n"
    "                              [the options above]\n"
    "\n"
    "Writes the records of data set NAME back as text: one line per record, trailing blanks\n"
    "removed, single-byte characters through the EBCDIC table, kanji from the kanji code.\n"
    "With --all, every active data set goes to its own file DIR/NAME.txt (NAME.bin with --raw\n"
    "or BINARY), NAME in UTF-8 under a UTF-8 locale; a byte of the name that has no place in a\n"
    "file name is written as %XX, and a name two data sets share gets ~2, ~3 (a note says so).\n"
    "\n"
    "  --kanji-code CODE  JEF, KEIS, EJSE, INTERNAL or BINARY: the code of the records;\n"
    "                     default: the environment variable KC as hostdisk reads it, else\n"
    "                     JEF. BINARY records are written unchanged, as with --raw\n"
    "  --shift-mode M     how hostdisk /K wrote the kanji: 0 with shift codes (default),\n"
    "                     1 without shift codes, 2 not converted\n"
    "  --encoding E       sjis or utf-8 (or utf8); default: utf-8 under a UTF-8 locale, to a\n"
    "                     terminal, a pipe or a file alike, else sjis\n"
    "  --output FILE      write to FILE instead of standard output ('-': standard output)\n"
    "  --all              every active data set, each to its own file\n"
    "  --output-dir DIR   with --all: the directory of the files (made if missing);\n"
    "                     default: the current directory\n"
    "  --force            with --all: replace files that exist (else nothing is written)\n"
    "  --raw              write the records' bytes unchanged, one after the other\n"
    "  --salvage          write what can be read of a data set with unreadable sectors:\n"
    "                     each record in such a sector as blanks (40h), a warning naming\n"
    "                     the sectors and records; exit code 1 all the same\n"
    "\n"
    "A data set with a sector that cannot be read is not written (--all names it and goes\n"
    "on with the others, exit code 1 at the end); a label sector that cannot be read is\n"
    "named, and the data sets of the other labels are found.\n"
    "\n"
    "Where the records cannot tell exactly what the text was, a warning on standard error\n"
    "says so, and the text is read this way:\n"
    "  - without shift codes, the likeliest way: two bytes are read as a kanji where that is\n"
    "    likelier than two single-byte characters (JEF's 0x40 0x40 is two blanks);\n"
    "  - INTERNAL has no lower-case letters and writes ` { | ~ as blanks: letters come back\n"
    "    upper case, those symbols as blanks;\n"
    "  - a JEF record that ends inside a run of kanji: the 0x40 bytes behind the last kanji\n"
    "    are taken as fill, not as ideographic spaces;\n"
    "  - EJSE writes the user-defined kanji 0xF9EA as its shift-out 1A 71: they are read as\n"
    "    that kanji where a shift-out cannot stand, else as the shift-out (at the end of a\n"
    "    record, 0xF9EA cannot be told from the shift-out);\n"
    "  - a byte that is no character of the code comes back as '?'.\n"
    "When bytes are no character of the code, every other kanji code and shift mode is tried,\n"
    "and a hint names the one under which the fewest characters do not read, if that is fewer\n"
    "than half as many.\n";
inline constexpr char shift_mode_values[] = "0, 1 or 2";
inline constexpr char encoding_values[] = "sjis or utf-8";
inline constexpr char no_such_data_set[] =
    "hostdisk-image extract: %s: no active data set named '%s'\n";  // path, name
inline constexpr char records_not_found[] =
    "hostdisk-image extract: %s: the records of %s cannot be found: %s\n";  // path, name, why
inline constexpr char cannot_write[] = "hostdisk-image extract: cannot write %s: %s\n";
inline constexpr char output_is_image[] = "it is the image itself";
inline constexpr char output_not_regular[] = "it is not a regular file; nothing is written";
inline constexpr char output_has_other_names[] =
    "it has more than one hard link, so it is not replaced (writing it would change the file "
    "of its other names); nothing is written";
inline constexpr char needs_all[] = "hostdisk-image %s: %s needs --all\n";
inline constexpr char all_to_one_file[] =
    "hostdisk-image %s: --all writes one file per data set: use --output-dir, not --output %s\n";
inline constexpr char file_exists[] =
    "hostdisk-image extract: %s already exists (use --force to replace it)\n";
// the data set name, the file name
inline constexpr char note_file_name[] =
    "hostdisk-image extract: note: data set '%s' is written as %s\n";
inline constexpr char warn_duplicate[] =
    "hostdisk-image extract: warning: '%s' is on more than one active label; the one at %s is "
    "extracted\n";
// path, name, the sectors that cannot be read and why
inline constexpr char not_extracted[] =
    "hostdisk-image extract: %s: %s is not extracted: %s (--salvage writes what can be read)\n";
// name, the sectors that cannot be read and why, what became of their records
inline constexpr char warn_salvaged[] = "hostdisk-image extract: warning: %s: %s; %s\n";
inline constexpr char salvage_record[] = "record %d is written as blanks (40h)";
inline constexpr char salvage_records[] = "records %d to %d are written as blanks (40h)";
inline constexpr char salvage_no_record[] = "no record lies there";
// path, the label sectors that cannot be read and the labels left out
inline constexpr char extract_label_sectors[] = "hostdisk-image extract: %s: %s\n";
inline constexpr char warn_inexact_count[] =
    "hostdisk-image extract: warning: %s: the record count cannot be exact: %s\n";
// Each count of a warning has its text for one (_one) and for any other number.
inline constexpr char warn_unknown_bytes[] =
    "hostdisk-image extract: warning: %s: %ld bytes are no character of %s and were written as "
    "'?'\n";
inline constexpr char warn_unknown_bytes_one[] =
    "hostdisk-image extract: warning: %s: %ld byte is no character of %s and was written as "
    "'?'\n";
inline constexpr char hint_utf8_source[] =
    "hostdisk-image extract: (the text looks like UTF-8 that was converted as Shift-JIS; "
    "convert the file again with HOSTDISK_SOURCE=utf-8)\n";
// kanji code, shift mode
inline constexpr char hint_other_code[] =
    "hostdisk-image extract: (the records read better with --kanji-code %s --shift-mode %d)\n";
inline constexpr char warn_without_codes[] =
    "hostdisk-image extract: warning: %s: read without shift codes, kanji told from single-byte "
    "characters by likelihood; %ld kanji could also have been two single-byte characters\n";
inline constexpr char warn_folded[] =
    "hostdisk-image extract: warning: %s: INTERNAL has no lower-case letters: %ld letters come "
    "back upper case\n";
inline constexpr char warn_folded_one[] =
    "hostdisk-image extract: warning: %s: INTERNAL has no lower-case letters: %ld letter comes "
    "back upper case\n";
inline constexpr char warn_blanked[] =
    "hostdisk-image extract: warning: %s: INTERNAL writes ` { | ~ as blanks: %ld blanks inside "
    "lines may have been one of them\n";
inline constexpr char warn_blanked_one[] =
    "hostdisk-image extract: warning: %s: INTERNAL writes ` { | ~ as blanks: %ld blank inside "
    "a line may have been one of them\n";
inline constexpr char warn_kanji_fill[] =
    "hostdisk-image extract: warning: %s: %ld records end inside a run of JEF kanji: the "
    "blanks behind their last kanji were taken as fill, not as ideographic spaces\n";
inline constexpr char warn_kanji_fill_one[] =
    "hostdisk-image extract: warning: %s: %ld record ends inside a run of JEF kanji: the "
    "blanks behind its last kanji were taken as fill, not as ideographic spaces\n";
inline constexpr char warn_ejse_f9ea[] =
    "hostdisk-image extract: warning: %s: EJSE writes the user-defined kanji F9EA as its "
    "shift-out 1A 71: %ld were read as F9EA where a shift-out cannot stand; at the end of a "
    "record they are read as the shift-out\n";
inline constexpr char warn_ejse_f9ea_one[] =
    "hostdisk-image extract: warning: %s: EJSE writes the user-defined kanji F9EA as its "
    "shift-out 1A 71: %ld was read as F9EA where a shift-out cannot stand; at the end of a "
    "record they are read as the shift-out\n";
inline constexpr char warn_no_utf8[] =
    "hostdisk-image extract: warning: %s: %ld bytes have no UTF-8 form and were written as "
    "U+FFFD\n";
inline constexpr char warn_no_utf8_one[] =
    "hostdisk-image extract: warning: %s: %ld byte has no UTF-8 form and was written as "
    "U+FFFD\n";

// ---- check ----
inline constexpr char check_summary[] =
    "check that a diskette is whole, its labels consistent, its data sets readable";
inline constexpr char check_usage[] =
    "Usage: hostdisk-image check IMAGE\n"
    "\n"
    "Checks that the image file is whole (no track cut off, repeated or overlapping another,\n"
    "nothing the format does not know; hostdisk writes nothing to a damaged image) and that\n"
    "the labels of the diskette are consistent: the volume label passes hostdisk's volume\n"
    "check; every active label's extent is sound, else the label is named as damaged (its\n"
    "beginning and end of extent and end of data are sectors of the data area in order, the\n"
    "end of data up to the sector behind the end of extent; hostdisk writes nothing behind a\n"
    "damaged label); no two extents overlap; the physical record length code, block length,\n"
    "record length and offset to the next record space agree with the sector size and with\n"
    "each other; no two active labels bear the same name. Then it reads every sector of\n"
    "every active data set's extent as hostdisk's drive reads it. A label sector that cannot\n"
    "be read is one of the problems; the labels of the others are checked.\n"
    "\n"
    "Exit code 0 when all hold; 1 with one line per problem on standard output (the track\n"
    "or the sectors, and what is wrong), or with one message on standard error when the\n"
    "diskette cannot be read (after the lines of what is damaged in the image file).\n";
inline constexpr char check_problem[] = "%s: %s\n";  // path, problem
inline constexpr char check_damaged[] =
    "%s: the image is damaged: hostdisk will not write to it (it reports the diskette as "
    "write-protected)\n";
// path, active data sets, free labels
inline constexpr char check_passed[] = "%s: consistent: %d data sets, %d free labels\n";

// ---- map ----
inline constexpr char map_summary[] = "draw where the data sets lie on a diskette";
inline constexpr char map_usage[] =
    "Usage: hostdisk-image map IMAGE [--color auto|always|never] [--encoding utf-8|sjis]\n"
    "\n"
    "Draws the diskette: one line per cylinder (0 to 74), one cell per sector, head 0 left\n"
    "of the bar and head 1 right of it. '=' is the label area, '.' free space, a letter\n"
    "each data set (the legend below the map names them), '!' a sector that two data sets\n"
    "claim, '*' data sets beyond the 62nd.\n"
    "\n"
    "  --color WHEN   colour the data sets: auto (on a terminal, unless NO_COLOR is set),\n"
    "                 always or never\n"
    "  --encoding E   utf-8 (the default) or sjis: the code of the names in the legend\n";
inline constexpr char color_values[] = "auto, always or never";
// path, sector size, extension cylinders
inline constexpr char map_heading[] =
    "%s: %d-byte data sectors, %d label extension cylinders; one cell per sector\n";
inline constexpr char map_legend[] = "= label area   . free   ! two data sets\n";
// cell, name, beginning, end of extent, sectors, "s" or ""
// (the name is filled to 17 columns beforehand)
inline constexpr char map_legend_line[] = "%s  %s %s to %s  %d sector%s\n";
inline constexpr char map_more[] = "*  %d more data sets\n";

// ---- put ----
inline constexpr char put_summary[] =
    "convert files into data sets on a diskette, as hostdisk does";
inline constexpr char put_usage[] =
    "Usage: hostdisk-image put IMAGE FILE|DIR... [--record-length N] [--blocking-factor N]\n"
    "                          [--kanji-code CODE] [--shift-mode 0|1|2]\n"
    "                          [--source-encoding sjis|utf-8|auto] [--name NAME]\n"
    "                          [--format[=X]] [--yes] [-r|--recursive] [--dry-run]\n"
    "                          [--skip-existing] [--quiet] [--json] [-- FILE|DIR...]\n"
    "\n"
    "Converts each FILE into one data set on the diskette IMAGE, as hostdisk does: one\n"
    "fixed-length record per line (per piece of the record length with BINARY), blocked and\n"
    "labelled the same way. The data set name comes from the file's MS-DOS name.\n"
    "FILE - is standard input. A folder DIR gives its regular files in the order of hostdisk's\n"
    "directory search (by MS-DOS name); its subfolders are left out (a note says so) unless\n"
    "-r is given. Options may stand anywhere; after -- every word is an argument.\n"
    "\n"
    "  --record-length N     bytes per record (default 80)\n"
    "  --blocking-factor N   records per block; 0 (the default) blocks automatically\n"
    "  --kanji-code CODE     JEF (the default), KEIS, EJSE, INTERNAL or BINARY\n"
    "  --shift-mode M        0 kanji with shift codes (the default), 1 without, 2 no kanji\n"
    "                        conversion\n"
    "  --source-encoding E   the code of the files: sjis, utf-8, or auto (the default: UTF-8\n"
    "                        when a file looks like UTF-8, else Shift-JIS)\n"
    "  --name NAME           the data set name for the one FILE (needed for -)\n"
    "  --format[=X]          format the label area first, with X (0 to 3, default 0) label\n"
    "                        extension cylinders; asks first on a terminal\n"
    "  --yes                 format without asking (needed without a terminal)\n"
    "  -r, --recursive       with a folder, also the files of its subfolders, each under the\n"
    "                        MS-DOS name its own name gives (a note names each alias); a\n"
    "                        name that two files share is refused for the later one\n"
    "  --dry-run             print what would be stored where (name, label, extent, end of\n"
    "                        data, records, blocks) on standard output; the image is read\n"
    "                        and never written\n"
    "  --skip-existing       a file whose data set name is already on the diskette is\n"
    "                        skipped, not a failure\n"
    "  --quiet               no line per file\n"
    "  --json                print what was written as JSON on standard output: per data\n"
    "                        set its file, name, label, extent, end of data, records and\n"
    "                        blocks; and the files refused as duplicates\n"
    "\n"
    "Exit status: 0 every file stored, 1 a file failed or was refused, 2 usage error.\n";
inline constexpr char put_missing_file[] = "hostdisk-image %s: no FILE given\n";
// why; what the failure concerns (a FILE or the image), why
inline constexpr char put_failed[] = "hostdisk-image put: %s\n";
inline constexpr char put_failed_on[] = "hostdisk-image put: %s: %s\n";
inline constexpr char put_no_file[] = "no such regular file";
inline constexpr char put_stdin_unread[] = "cannot read standard input: %s";
inline constexpr char put_folder_unread[] = "cannot read the folder: %s";  // why
// file, data set name, label place, records, "s" or ""
inline constexpr char put_stored[] = "%s -> %s (label %s, %d record%s)\n";
// file, data set name, label place, beginning and end of extent, end of data, records, "s" or
// "", blocks, "s" or ""
inline constexpr char put_dry_run_line[] =
    "%s -> %s: label %s, extent %s to %s, end of data %s, %d record%s in %d block%s\n";
inline constexpr char put_dry_run_done[] =
    "hostdisk-image put: dry run: nothing was written to %s\n";  // image
// file, data set name, alias: a file of a folder that goes by an alias
inline constexpr char put_alias_note[] =
    "hostdisk-image put: note: %s goes by the MS-DOS alias %s (data set %s)\n";
// the same, and its own alias, which another file of its folder has
inline constexpr char put_moved_alias_note[] =
    "hostdisk-image put: note: %s goes by the MS-DOS alias %s (data set %s): its own alias %s "
    "is another file's\n";
// folder, count, "s" or ""
inline constexpr char put_subfolders_left_out[] =
    "hostdisk-image put: note: %s: %zu subfolder%s left out (-r puts their files too)\n";
inline constexpr char put_link_not_followed[] =
    "hostdisk-image put: note: %s is a link to a folder; -r does not follow it\n";  // link
// file, put_skipped or ""
inline constexpr char put_refused[] =
    "hostdisk-image put: %s: a data set of that name is already on the diskette%s\n";
// file, data set name, the file of this run that has it, put_skipped or ""
inline constexpr char put_refused_for_run[] =
    "hostdisk-image put: %s: its data set name %s is taken by %s, stored before it in this run "
    "(put it on its own with --name)%s\n";
inline constexpr char put_skipped[] = "; skipped";
inline constexpr char put_format_needs_yes[] = "--format without a terminal needs --yes";
inline constexpr char put_format_question[] =
    "Format the label area of %s? Every data set on it is lost. [y/N] ";
inline constexpr char put_format_declined[] =
    "hostdisk-image put: not formatted; nothing written\n";
inline constexpr char put_extensions_need_256[] =
    "label extension cylinders need 256-byte sectors, not %d";
// file
inline constexpr char put_looks_utf8[] =
    "hostdisk-image put: warning: %s looks like UTF-8 but was converted as Shift-JIS "
    "(--source-encoding utf-8 converts it from UTF-8)\n";
// file, "UTF-8" or "Shift-JIS"
inline constexpr char put_chosen[] = "%s: read as %s\n";
// file, count, "line" or "lines", the line numbers
inline constexpr char put_unconverted[] =
    "hostdisk-image put: warning: %s: %ld %s with no Shift-JIS form written as the geta mark "
    "(%s %s)\n";
inline constexpr char put_name_for_one[] = "hostdisk-image %s: --name is for one FILE only\n";
inline constexpr char put_stdin_needs_name[] =
    "hostdisk-image %s: FILE '-' (standard input) needs --name\n";
// record length, track bytes
inline constexpr char put_record_too_long[] =
    "a record of %d bytes does not fit a track of %d bytes";
inline constexpr char put_block_too_long[] = "a block of %d bytes does not fit a track of %d bytes";

}  // namespace image_text
