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

// The ending of a count's word: "" for one, "s" for any other number ("%d record%s").
inline const char* plural_s(long count) {
    return count == 1 ? "" : "s";
}

inline constexpr char version[] = "hostdisk-image 2.0.0\n";
inline constexpr char program_name[] = "hostdisk-image";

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
// The command comes first, then the option as it was typed.
inline constexpr char missing_value[] = "hostdisk-image %s: option '%s' needs a value\n";
// The value stands before the option here, while report_bad_value is given the option first. For
// put --shift-mode 5 the line is: hostdisk-image put: invalid value '5' for --shift-mode (0, 1 or
// 2).
inline constexpr char bad_value[] = "hostdisk-image %s: invalid value '%s' for %s (%s)\n";
// Has a field for the command only; the empty string that run_put passes along with it does not
// show.
inline constexpr char missing_image[] = "hostdisk-image %s: no IMAGE given\n";
inline constexpr char extra_argument[] = "hostdisk-image %s: unexpected argument '%s'\n";

// ---- create ----
inline constexpr char create_summary[] = "make a new, formatted blank diskette image";
inline constexpr char create_usage[] =
    "Usage: hostdisk-image create IMAGE [--type 1|2|2D] [--sector-size 128|256|512|1024]\n"
    "                             [--extension-cylinders 0-3] [--format d88|imd|hfe|raw]\n"
    "                             [--force] [--code-page ebcdik|037|500|1047|1027]\n"
    "                             [--volume-id ID] [--owner OWNER]\n"
    "\n"
    "Makes a new blank diskette image: every track physically formatted in the IBM exchange\n"
    "layout, and the label area (ERMAP, VOL1, free data set labels DATA08 ...) written the\n"
    "way hostdisk /F writes it. A Diskette 2D is ready for hostdisk.\n"
    "\n"
    "  --type T                  the IBM diskette: 1 (one side, FM), 2 (two sides, FM) or\n"
    "                            2D (two sides, MFM; the default, or 1 with --sector-size 128)\n"
    "  --sector-size N           bytes per data sector: on 2D 256 (default), 512 or 1024;\n"
    "                            on 1 and 2 128 (default), 256 or 512\n"
    "  --extension-cylinders X   label extension cylinders, 0 (default) to 3;\n"
    "                            only on 2D with 256-byte sectors\n"
    "  --format d88|imd|hfe|raw  image format; default: from the name's extension\n"
    "                            (.d88 .d77 .88d: D88, .imd: IMD, .hfe: HFE, .img .dkt\n"
    "                            .bin: raw sectors), else D88\n"
    "  --force                   replace IMAGE if it exists\n"
    "  --code-page PAGE          the code page of the labels: ebcdik (EBCDIC with katakana,\n"
    "                            the default), 037, 500, 1047 or 1027\n"
    "  --volume-id ID            VOL1's volume identifier, 1 to 6 characters of the page\n"
    "  --owner OWNER             VOL1's owner identifier, 1 to 14 characters of the page\n";
inline constexpr char sector_size_values[] = "128, 256, 512 or 1024";
inline constexpr char type_values[] = "1, 2 or 2D";
// The type, the sizes it has.
inline constexpr char size_not_on_type[] =
    "hostdisk-image create: a Diskette %s has no %d-byte sectors (it has %s)\n";
inline constexpr char sizes_fm[] = "128, 256 or 512";
inline constexpr char sizes_2d[] = "256, 512 or 1024";
inline constexpr char extension_values[] = "0 to 3";
inline constexpr char format_values[] = "d88, imd, hfe or raw";
// width, code page
inline constexpr char label_field_values[] =
    "1 to %zu characters that code page %s writes in a label";
inline constexpr char extensions_need_256[] =
    "hostdisk-image create: label extension cylinders need a Diskette 2D with 256-byte "
    "sectors (--sector-size 256)\n";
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
// path, format, type, sector size, extension cylinders, free labels
inline constexpr char created[] =
    "%s: %s image, Diskette %s, %d-byte data sectors, %d label extension cylinders, %d free "
    "labels\n";

// ---- convert ----
inline constexpr char convert_summary[] = "copy a diskette into an image of another container";
inline constexpr char convert_usage[] =
    "Usage: hostdisk-image convert IN OUT [--format d88|imd|hfe|raw]\n"
    "\n"
    "Copies the diskette of the image IN, sector for sector, into the new image OUT: every\n"
    "track, every sector's ID, data, deleted-data mark and data error. A conversion that\n"
    "would lose any of it is refused, naming what would be lost (a raw image has no place\n"
    "for deleted-data marks or data errors); so is a damaged IN (hostdisk-image check says\n"
    "what is damaged) and an OUT that exists.\n"
    "\n"
    "  --format d88|imd|hfe|raw  OUT's image format; default: from OUT's extension\n"
    "                            (.d88 .d77 .88d: D88, .imd: IMD, .hfe: HFE, .img .dkt\n"
    "                            .bin: raw sectors), else D88\n";
inline constexpr char missing_in[] = "hostdisk-image %s: no IN given\n";
inline constexpr char missing_out[] = "hostdisk-image %s: no OUT given\n";
// What a copy into another container would lose: a track, a sector (its place on the track),
// and what of the sector.
inline constexpr char convert_track[] = "track %d head %d";
inline constexpr char convert_sector[] = "sector %s (place %zu of %s)";
inline constexpr char convert_would_be_lost[] = "%s would be lost";
inline constexpr char convert_sector_would_lose[] = "%s would lose %s";
inline constexpr char convert_would_lose_rate[] = "%s would lose its data rate";
inline constexpr char convert_would_gain_sectors[] = "%s would get sectors it does not have";
inline constexpr char convert_would_gain_tracks[] =
    "the copy would have tracks that the diskette does not";
inline constexpr char convert_would_not_read[] = "the image written would not read";
inline constexpr char convert_lost_id[] = "its ID %s (it would read %s)";
inline constexpr char convert_lost_recording[] = "its recording";
inline constexpr char convert_lost_data_field[] = "its data field";
inline constexpr char convert_lost_no_data[] = "that it has no data";
inline constexpr char convert_lost_deleted_mark[] = "its deleted-data mark";
inline constexpr char convert_lost_not_deleted[] = "that it is not deleted";
inline constexpr char convert_lost_data_error[] = "its data error";
inline constexpr char convert_lost_sound_data[] = "that its data is sound";
inline constexpr char convert_lost_data[] = "its data";
// IN, why
inline constexpr char convert_cannot_read[] = "hostdisk-image convert: %s: %s\n";
inline constexpr char convert_in_use[] = "another run is using it";
inline constexpr char convert_damaged[] =
    "the image is damaged (hostdisk-image check shows where); only a whole diskette is "
    "converted";
// OUT, its format, why
inline constexpr char convert_would_lose[] =
    "hostdisk-image convert: %s: the %s format cannot hold this diskette: %s\n";
inline constexpr char convert_exists[] = "hostdisk-image convert: %s already exists\n";
inline constexpr char convert_cannot_write[] = "hostdisk-image convert: cannot write %s: %s\n";
// OUT, its format, IN, IN's format, tracks, sectors
inline constexpr char converted[] = "%s: %s image of %s (%s), %d tracks, %d sectors\n";

// ---- reading a diskette: list, extract, check, map ----
inline constexpr char cannot_open[] = "hostdisk-image %s: cannot open %s: %s\n";  // command, path
inline constexpr char not_a_file[] = "not a regular file";
inline constexpr char reason_cannot_open[] = "the image cannot be opened: ";  // why
// command, path, what was being done, why it failed
inline constexpr char diskette_failed[] = "hostdisk-image %s: %s: %s failed: %s\n";
inline constexpr char reason_not_ready[] =
    "the drive is not ready (the file is no readable D88, IMD, HFE or raw sector image, or "
    "another run is using it)";
// What a container says of a file it cannot read is its row's (image/image_formats.h).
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
// Position 76's value as found ("\"5\"", "a blank", "byte 0x00"), the type, its codes.
inline constexpr char reason_volume_label_code[] =
    "the volume label is invalid: position 76 (the physical record length code) holds %s, "
    "which names no sector size of a Diskette %s (%s)";
// A label byte in such a message: a printable one in quotes ("\"5\""), else these.
inline constexpr char label_byte_blank[] = "a blank";
inline constexpr char label_byte_value[] = "byte 0x%02X";
inline constexpr char record_length_codes_fm[] =
    "a blank or \"0\" for 128 bytes, \"1\" for 256, \"2\" for 512";
inline constexpr char record_length_codes_2d[] =
    "\"1\" for 256 bytes, \"2\" for 512, \"3\" or \"0\" for 1024; a blank is 128 bytes, which "
    "only its index track has";
// Position 65's value, the type.
inline constexpr char reason_extension_on_type[] =
    "the volume label names label extension cylinders (position 65 holds %s), which a "
    "Diskette %s does not have";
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
// What was being done when a diskette_failed message came.
inline constexpr char step_volume_label[] = "checking the volume label";
inline constexpr char step_label_area[] = "reading the label area";
inline constexpr char step_sector[] = "reading sector %s";  // CCHSS
inline constexpr char step_diskette[] = "reading the diskette";
inline constexpr char step_formatting[] = "formatting the label area";
inline constexpr char step_writing[] = "writing %s";                        // the file
inline constexpr char step_label_sector[] = "writing the label sector %s";  // CCHSS
inline constexpr char missing_name[] = "hostdisk-image %s: no NAME given\n";

// ---- a damaged label (an active extent that cannot be read): list, check, put ----
// the label's place and name ("00011/0 (STOCK)"), what is wrong with its extent
inline constexpr char damaged_label[] = "label %s is damaged: %s";
inline constexpr char damaged_label_run_check[] = "; run check";  // put adds it
// When the label, read again, shows nothing wrong: the label's place
inline constexpr char damaged_label_plain[] = "label %s is damaged";
// the fields of an extent, as extent_blank and the others name them
inline constexpr char field_beginning_of_extent[] = "beginning of extent";
inline constexpr char field_end_of_extent[] = "end of extent";
inline constexpr char field_end_of_data[] = "end of data";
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

// ---- a data set as the commands name it, and how its records are counted ----
inline constexpr char no_name[] = "(no name)";  // after the label's place, for a blank name
inline constexpr char note_no_block_length[] = "the block length is not a number";
inline constexpr char note_extent_short[] = "the extent does not reach its end of data";
inline constexpr char note_no_record_length[] = "no record length: one record per block assumed";
inline constexpr char note_not_blocked[] =
    "records not marked blocked: one record per block assumed";
inline constexpr char note_not_dividing[] =
    "the record length does not divide the block length: one record per block assumed";
// the sectors left over
inline constexpr char note_partial_block[] =
    "the sectors are no whole number of blocks: the last %d not counted";
inline constexpr char note_offset_not_whole[] =
    "the offset to the next record space is no whole number of free records: the last block "
    "counted as full";

// ---- list ----
inline constexpr char list_summary[] = "show the volume and the data sets of a diskette";
inline constexpr char list_usage[] =
    "Usage: hostdisk-image list IMAGE [--json] [--deleted] [--encoding utf-8|sjis]\n"
    "                           [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Shows what is on a diskette: the volume (data sector size, label extension cylinders,\n"
    "the VOL1 fields that are not blank, the code page the labels were read in), one row per\n"
    "active data set in label order, the free labels and the free data sectors behind the\n"
    "highest extent. The other fields of a data set label that are set (bypass, security,\n"
    "write protect, expiration date, verify mark, organisation, reserved positions) follow\n"
    "the table, a line per data set.\n"
    "\n"
    "  LABEL      the label's sector (CCHSS) and half (0: bytes 0-127, 1: 128-255)\n"
    "  BOE EOE    beginning and end of extent (CCHSS)\n"
    "  EOD        end of data: the first sector behind the data\n"
    "  BLOCK RECL block length and record length in bytes ('-': blank; a blank record\n"
    "             length is the block length)\n"
    "  A          record attribute (B: blocked)\n"
    "  X          exchange type\n"
    "  VOL        multivolume indicator (C: continued on another volume, L: the last\n"
    "             volume) and volume sequence number; '-' for a data set of one volume\n"
    "  CREATED    the creation date (a two-digit year from 70 on is 19xx, below 70 20xx)\n"
    "  RECORDS    records held, from the extent, end of data, blocking and offset to the\n"
    "             next record space; '~' marks a count that cannot be exact (the reason\n"
    "             follows the table), '?' one that cannot be made\n"
    "  SECTORS    sectors of the extent, BYTES their bytes\n"
    "\n"
    "  --json        one JSON document for scripts instead (its fields: see the README)\n"
    "  --deleted     also the deleted data sets: free (DDR1) labels that still describe an\n"
    "                extent, with their old name, and whether an active data set now holds\n"
    "                a sector of it (undelete takes back only one whose extent is free)\n"
    "  --encoding E  utf-8 (the default) or sjis: the code of the names in the table\n"
    "  --code-page P the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027\n";
inline constexpr char list_image[] = "Image:   %s\n";
// type, sector size, extension cylinders, the code page the labels were read in
inline constexpr char list_volume[] =
    "Volume:  Diskette %s, %d-byte data sectors, %d label extension cylinders, labels in code "
    "page %s\n";
inline constexpr char list_vol1[] = "VOL1:    ";
// A run of label positions that is not blank and belongs to no named field, by its first and
// last position (also its key in list --json).
inline constexpr char label_positions_title[] = "positions %zu-%zu";
// The heading of the table: the width of the NAME column, and that heading
inline constexpr char list_heading[] =
    "LABEL    %-*s BOE   EOE   EOD   BLOCK  RECL A X VOL CREATED      RECORDS SECTORS    BYTES\n";
// The heading of the table of deleted data sets, as list_heading.
inline constexpr char list_deleted_table_heading[] =
    "LABEL    %-*s BOE   EOE   EOD   SECTORS EXTENT\n";
inline constexpr char list_name_heading[] = "NAME";
inline constexpr char list_damaged[] =
    "Damaged: the image file is damaged; hostdisk will not write to it (hostdisk-image check "
    "shows where)\n";
inline constexpr char list_unreadable[] = "Unreadable: %s\n";  // unreadable_label_lines' line
inline constexpr char list_no_data_sets[] = "No data sets.\n";
inline constexpr char list_note[] = "(%d) %s: %s\n";  // note number, name, reason
// label place, name, the fields ("bypass B, expires 1999-12-31")
inline constexpr char list_other_fields[] = "%s %s: %s\n";
inline constexpr char list_deleted_heading[] =
    "\nDeleted data sets (free labels that still describe an extent):\n";
inline constexpr char list_no_deleted[] = "none\n";
inline constexpr char list_extent_free[] = "free";
inline constexpr char list_extent_used[] = "used by %s";  // the label place and name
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
    "                              [--include-deleted] [--salvage]\n"
    "                              [--code-page ebcdik|037|500|1047|1027]\n"
    "                              [--label-code-page ebcdik|037|500|1047|1027]\n"
    "                              [--jef-order 1983|1978]\n"
    "       hostdisk-image extract IMAGE --all [--output-dir DIR] [--force] [--output -]\n"
    "                              [the options above]\n"
    "       hostdisk-image extract IMAGE... NAME --volumes [the options of one extract]\n"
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
    "  --include-deleted  keep the records in sectors with a deleted-data mark; without it\n"
    "                     they are left out, as archive readers leave them, and a note names\n"
    "                     each such sector\n"
    "  --salvage          write what can be read of a data set with unreadable sectors:\n"
    "                     each record in such a sector as blanks (40h), a warning naming\n"
    "                     the sectors and records; exit code 1 all the same\n"
    "  --volumes          NAME is a data set on several volumes, a part on each IMAGE: the\n"
    "                     parts are joined in the order of their volume sequence numbers\n"
    "                     (a blank one is 1). Refused when a number is missing or twice,\n"
    "                     when the last part is marked continued (C) or one before it last\n"
    "                     (L), or when the parts' record length, block length or record\n"
    "                     attribute differ\n"
    "  --code-page PAGE   the single-byte characters' code page: ebcdik (EBCDIC with\n"
    "                     katakana, the default), 037, 500, 1047 or 1027; also the labels'\n"
    "  --label-code-page PAGE  the labels' code page, where it is another; NAME is looked\n"
    "                     up as the labels read in it\n"
    "  --jef-order YEAR   1983 (the default) or 1978: the order of JIS X 0208 that JEF kanji\n"
    "                     follow; 1978 reads the 22 pairs that 1983 exchanged the old way\n"
    "\n"
    "A data set marked as one part of a data set on several volumes (multivolume indicator C,\n"
    "or L with a volume sequence number above 1) is extracted alone with a warning.\n"
    "A data set with a sector that cannot be read is not written (--all names it and goes\n"
    "on with the others, exit code 1 at the end); a label sector that cannot be read is\n"
    "named, and the data sets of the other labels are found.\n"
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
    "    record, 0xF9EA cannot be told from the shift-out); without shift codes 1A 70 and\n"
    "    1A 71 (also 0xF9E9 and 0xF9EA) are passed over as shift codes;\n"
    "  - a byte that is no character of the code comes back as '?'.\n"
    "When bytes are no character of the code, every other kanji code and shift mode is tried,\n"
    "and a hint names the one under which the fewest characters do not read, if that is fewer\n"
    "than half as many.\n";
inline constexpr char shift_mode_values[] = "0, 1 or 2";
inline constexpr char jef_order_values[] = "1983 or 1978";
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
inline constexpr char volumes_not_all[] =
    "hostdisk-image %s: --volumes joins the parts of one data set, not --all%s\n";
// data set, sector
inline constexpr char note_deleted_kept[] =
    "hostdisk-image extract: note: %s: sector %s has a deleted-data mark; its records are kept "
    "(--include-deleted)\n";
// data set, sector, records
inline constexpr char note_deleted_left_out[] =
    "hostdisk-image extract: note: %s: sector %s has a deleted-data mark: its %d records are "
    "left out (--include-deleted keeps them)\n";
inline constexpr char note_deleted_left_out_one[] =
    "hostdisk-image extract: note: %s: sector %s has a deleted-data mark: its %d record is "
    "left out (--include-deleted keeps it)\n";
// data set, volume sequence number, multivolume indicator
inline constexpr char warn_volume_part[] =
    "hostdisk-image extract: warning: %s is one part of a data set on several volumes (volume "
    "sequence number '%s', multivolume indicator %c); extract IMAGE... NAME --volumes joins "
    "the parts\n";
// name, sequence number, the two images
inline constexpr char volumes_duplicate[] =
    "hostdisk-image extract: %s: volume %d is on both %s and %s; nothing is written\n";
// name, the missing number, the image of the next part, its number
inline constexpr char volumes_gap[] =
    "hostdisk-image extract: %s: volume %d is missing (the next part, on %s, is volume %d); "
    "nothing is written\n";
// name, image, its number, the missing number
inline constexpr char volumes_gap_at_end[] =
    "hostdisk-image extract: %s: the part on %s, volume %d, is continued on another volume, "
    "and volume %d is missing; nothing is written\n";
// name, image, its number
inline constexpr char volumes_after_last[] =
    "hostdisk-image extract: %s: the part on %s, volume %d, is marked the last, but more parts "
    "follow it; nothing is written\n";
// name, image, record length, block length; the first part's image, record and block length
inline constexpr char volumes_other_format[] =
    "hostdisk-image extract: %s: the part on %s (records of %d bytes, blocks of %d) has "
    "another record format than the one on %s (records of %d bytes, blocks of %d); nothing is "
    "written\n";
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
inline constexpr char warn_ejse_shift_bytes[] =
    "hostdisk-image extract: warning: %s: EJSE writes the user-defined kanji F9E9 and F9EA as "
    "its shift codes 1A 70 and 1A 71: %ld were passed over as shift codes\n";
inline constexpr char warn_ejse_shift_bytes_one[] =
    "hostdisk-image extract: warning: %s: EJSE writes the user-defined kanji F9E9 and F9EA as "
    "its shift codes 1A 70 and 1A 71: %ld was passed over as a shift code\n";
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
    "Usage: hostdisk-image check IMAGE [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Checks that the image file is whole (no track cut off, repeated or overlapping another,\n"
    "nothing the format does not know; hostdisk writes nothing to a damaged image) and that\n"
    "the labels of the diskette are consistent: the volume label passes hostdisk's volume\n"
    "check; every active label's extent is sound, else the label is named as damaged (its\n"
    "beginning and end of extent and end of data are sectors of the data area in order, the\n"
    "end of data up to the sector behind the end of extent; hostdisk writes nothing behind a\n"
    "damaged label); no two extents overlap; the physical record length code, block length,\n"
    "record length and offset to the next record space agree with the sector size and with\n"
    "each other; no two active labels bear the same name (as put refuses a name: one of up\n"
    "to 8 characters in positions 6 to 13, a longer one in the whole identifier). Then it\n"
    "reads every sector of every active data set's extent as hostdisk's drive reads it; a\n"
    "sector with a deleted-data mark reads, and a note names it (extract leaves its records\n"
    "out). A label sector that cannot be read is one of the problems; the labels of the\n"
    "others are checked.\n"
    "\n"
    "Exit code 0 when all hold; 1 with one line per problem on standard output (the track\n"
    "or the sectors, and what is wrong), or with one message on standard error when the\n"
    "diskette cannot be read (after the lines of what is damaged in the image file).\n"
    "\n"
    "  --code-page PAGE   the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027\n";
inline constexpr char check_problem[] = "%s: %s\n";     // path, problem
inline constexpr char check_note[] = "%s: note: %s\n";  // path, what is no problem
inline constexpr char check_damaged[] =
    "%s: the image is damaged: hostdisk will not write to it (it reports the diskette as "
    "write-protected)\n";
// path, active data sets, free labels
inline constexpr char check_passed[] = "%s: consistent: %d data sets, %d free labels\n";
// What is wrong with a data set (after its label's place and name): the code, the sector size
inline constexpr char check_code_not_sector_size[] =
    "physical record length code '%c' does not name the volume's %d-byte sectors";
inline constexpr char check_no_block_length[] = "block length '%s' is no length";     // its text
inline constexpr char check_same_name[] = "its name is also on the active label %s";  // place
// the two data sets, the sector they share, or the first and last of the sectors
inline constexpr char check_overlap[] = "%s and %s: extents overlap at %s";
inline constexpr char check_overlap_run[] = "%s and %s: extents overlap at %s to %s";
// sectors of an active extent that cannot be read for the same reasons: CCHSS (the first and
// last), why
inline constexpr char check_unreadable_sector[] = "sector %s cannot be read: %s";
inline constexpr char check_unreadable_sectors[] = "sectors %s to %s cannot be read: %s";

// A sector with a deleted-data mark (check's note): one, or the first and last of a run.
inline constexpr char check_deleted_sector[] =
    "sector %s has a deleted-data mark (extract leaves its records out)";
inline constexpr char check_deleted_sectors[] =
    "sectors %s to %s have a deleted-data mark (extract leaves their records out)";
// Label sectors that cannot be read: the sector (or its run), why, the first and last label.
inline constexpr char label_sector[] = "label sector %s";
inline constexpr char label_sectors[] = "label sectors %s to %s";
inline constexpr char label_left_out[] = "%s cannot be read: %s; its label %s is left out";
inline constexpr char labels_left_out[] =
    "%s cannot be read: %s; its labels %s and %s are left out";
inline constexpr char labels_left_out_of_sectors[] =
    "%s cannot be read: %s; their labels %s to %s are left out";
inline constexpr char label_sectors_unreadable[] = "%s cannot be read";

// ---- damage in the image file: check (and list's Damaged line) ----
// cylinder, head, file offset: the track that the texts below begin with
inline constexpr char damage_track[] = "track %d head %d at file offset %zu";
inline constexpr char damage_offset[] = "file offset %zu";  // where no track is known
// bytes in the file, "s" or "", bytes the header says
inline constexpr char damage_file_cut_short[] =
    "the file holds %zu byte%s, its header says %zu: it was cut short";
// the track (damage_track or damage_offset), then what is wrong with it
inline constexpr char damage_track_empty[] = "%s: the file ends before its first sector";
// whole sectors, sectors of the track, "s" or ""
inline constexpr char damage_track_cut_off[] =
    "%s: the file ends inside it (%zu of its %zu sector%s whole)";
inline constexpr char damage_track_overlaps[] =
    "%s: shares bytes with the track before it in the file";
inline constexpr char damage_track_repeated[] =
    "%s: the same track once more (the drive reads neither copy)";
// bytes left, "s" or ""
inline constexpr char damage_unknown_record[] =
    "%s: no record of the format begins here; the %zu byte%s from here to the end cannot be read";
inline constexpr char damage_unknown[] = "damaged";
// first cylinder and head, last cylinder and head, tracks, first and last file offset
inline constexpr char damage_tracks_missing[] =
    "tracks %d head %d to %d head %d (%zu tracks, file offsets %zu to %zu): the file ends before "
    "them";

// ---- map ----
inline constexpr char map_summary[] = "draw where the data sets lie on a diskette";
inline constexpr char map_usage[] =
    "Usage: hostdisk-image map IMAGE [--color auto|always|never] [--encoding utf-8|sjis]\n"
    "                          [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Draws the diskette: one line per cylinder (0 to 74), one cell per sector, head 0 left\n"
    "of the bar and head 1 right of it. '=' is the label area, '.' free space, a letter\n"
    "each data set (the legend below the map names them), '!' a sector that two data sets\n"
    "claim, '*' data sets beyond the 62nd.\n"
    "\n"
    "  --color WHEN   colour the data sets: auto (on a terminal, unless NO_COLOR is set),\n"
    "                 always or never\n"
    "  --encoding E   utf-8 (the default) or sjis: the code of the names in the legend\n"
    "  --code-page P  the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027\n";
inline constexpr char color_values[] = "auto, always or never";
// path, sector size, extension cylinders
inline constexpr char map_heading[] =
    "%s: %d-byte data sectors, %d label extension cylinders; one cell per sector\n";
// Explains the fixed marks only. The letters get a line each from map_legend_line, and '*' is left
// to map_more, as it is needed only beyond 62 data sets.
inline constexpr char map_legend[] = "= label area   . free   ! two data sets\n";
// cell, name, beginning, end of extent, sectors, "s" or ""
// (the name is filled to 17 columns beforehand)
inline constexpr char map_legend_line[] = "%s  %s %s to %s  %d sector%s\n";
// Counts the data sets beyond the 62nd: with 65 on the diskette it says 3.
inline constexpr char map_more[] = "*  %d more data sets\n";

// ---- a data set name as put --name and rename take it ----
inline constexpr char data_set_name_values[] =
    "1 to 17 characters that the labels' code page writes (a kanji counts two), no blank or dot";
// command, the name
inline constexpr char kanji_name_warning[] =
    "hostdisk-image %s: warning: data set name '%s' holds kanji: the label holds its Shift-JIS "
    "bytes one by one, each through the code page's single-byte table as hostdisk writes a "
    "kanji file name, so other systems read other characters there\n";

// ---- delete, undelete, rename: one label written ----
inline constexpr char delete_summary[] = "delete a data set, its extent kept for undelete";
inline constexpr char delete_usage[] =
    "Usage: hostdisk-image delete IMAGE NAME [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Deletes data set NAME as IBM systems do: its label becomes a free (DDR1) label that keeps\n"
    "its name, extent and every other field, so that undelete can take it back. Its sectors\n"
    "are not written. The label is the first free one a later put or hostdisk run takes,\n"
    "when no free label comes before it in label order, and the data area behind the\n"
    "highest active extent is where their data sets go: there its sectors are written over.\n"
    "list --deleted shows the deleted data sets.\n"
    "\n"
    "  --code-page P the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027;\n"
    "                NAME is found in it\n";
inline constexpr char undelete_summary[] = "take back a deleted data set whose extent is free";
inline constexpr char undelete_usage[] =
    "Usage: hostdisk-image undelete IMAGE NAME [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Makes the deleted data set NAME (a free label that still describes an extent, as list\n"
    "--deleted shows it) active again, as it was. Refused when an active data set holds a\n"
    "sector of its extent (its data may have been written over), when an active data set\n"
    "bears its name, or when an active label is damaged.\n"
    "\n"
    "  --code-page P the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027;\n"
    "                NAME is found in it\n";
inline constexpr char rename_summary[] = "give a data set another name";
inline constexpr char rename_usage[] =
    "Usage: hostdisk-image rename IMAGE OLD NEW [--code-page ebcdik|037|500|1047|1027]\n"
    "\n"
    "Gives the active data set OLD the name NEW (1 to 17 characters, no blank or dot; letters\n"
    "upper-cased, as put --name takes it): the data set identifier, positions 6 to 22 of its\n"
    "label, holds NEW and blanks. Refused when another active data set bears the name NEW\n"
    "(a NEW of up to 8 characters: in positions 6 to 13, as hostdisk tells its names apart).\n"
    "\n"
    "  --code-page P the labels' code page: ebcdik (the default), 037, 500, 1047 or 1027;\n"
    "                OLD is found and NEW written in it\n";
inline constexpr char missing_old_name[] = "hostdisk-image %s: no OLD name given\n";
inline constexpr char missing_new_name[] = "hostdisk-image %s: no NEW name given\n";
// The argument that a refused new name was given as.
inline constexpr char new_name_argument[] = "NEW";
// command, path, name
inline constexpr char edit_no_active[] = "hostdisk-image %s: %s: no active data set named '%s'\n";
inline constexpr char edit_no_deleted[] =
    "hostdisk-image %s: %s: no deleted data set named '%s' (list --deleted shows them)\n";
// command, path, name, the label places
inline constexpr char edit_ambiguous[] =
    "hostdisk-image %s: %s: '%s' is on more than one label (%s); nothing is changed\n";
// path, name, label place, beginning and end of extent
inline constexpr char deleted[] =
    "%s: %s deleted (label %s; its extent %s to %s is kept for undelete until a data set is "
    "written there)\n";
// path, name, label place
inline constexpr char undeleted[] = "%s: %s is active again (label %s)\n";
// path, old name, new name, label place
inline constexpr char renamed[] = "%s: %s renamed %s (label %s)\n";
// path, name, the active data set (label place and name)
inline constexpr char undelete_extent_used[] =
    "hostdisk-image undelete: %s: the extent of %s is no longer free: %s holds a sector of it "
    "(its data may have been written over); nothing is changed\n";
// path, name, the active label place
inline constexpr char undelete_name_taken[] =
    "hostdisk-image undelete: %s: an active data set named %s is on label %s (rename it "
    "first); nothing is changed\n";
// path, damaged_label's text
inline constexpr char undelete_damaged[] =
    "hostdisk-image undelete: %s: %s, so its extent cannot be told from the deleted one's; "
    "nothing is changed (see check)\n";
// path, new name, the label place of the data set that has it
inline constexpr char rename_name_taken[] =
    "hostdisk-image rename: %s: the name %s is on the active label %s; nothing is changed\n";

// ---- put ----
inline constexpr char put_summary[] =
    "convert files into data sets on a diskette, as hostdisk does";
inline constexpr char put_usage[] =
    "Usage: hostdisk-image put IMAGE FILE|DIR... [--record-length N] [--blocking-factor N]\n"
    "                          [--kanji-code CODE] [--shift-mode 0|1|2]\n"
    "                          [--source-encoding sjis|utf-8|auto] [--name NAME]\n"
    "                          [--format[=X]] [--yes] [-r|--recursive] [--dry-run]\n"
    "                          [--skip-existing] [--quiet] [--json]\n"
    "                          [--code-page ebcdik|037|500|1047|1027]\n"
    "                          [--label-code-page ebcdik|037|500|1047|1027]\n"
    "                          [--jef-order 1983|1978] [-- FILE|DIR...]\n"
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
    "  --name NAME           the data set name for the one FILE (needed for -): 1 to 17\n"
    "                        characters, no blank or dot; a kanji goes into the label byte\n"
    "                        by byte, as hostdisk writes it\n"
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
    "  --code-page PAGE      the single-byte characters' code page: ebcdik (EBCDIC with\n"
    "                        katakana, the default), 037, 500, 1047 or 1027; also the\n"
    "                        labels'; a character the page lacks is written as 0x3F\n"
    "  --label-code-page PAGE  the labels' code page, where it is another\n"
    "  --jef-order YEAR      1983 (the default) or 1978: JEF kanji in the order of JIS X 0208\n"
    "                        of that year (22 pairs differ)\n"
    "\n"
    "Exit status: 0 every file stored, 1 a file failed or was refused, 2 usage error.\n";
inline constexpr char put_missing_file[] = "hostdisk-image %s: no FILE given\n";
// what a refused option value may be
inline constexpr char record_length_values[] = "1 to 8192";
inline constexpr char blocking_factor_values[] = "0 to 8192";
inline constexpr char source_encoding_values[] = "sjis, utf-8 or auto";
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
inline constexpr char put_extensions_need_2d[] =  // the type
    "label extension cylinders need a Diskette 2D, not a Diskette %s";
// file
inline constexpr char put_looks_utf8[] =
    "hostdisk-image put: warning: %s looks like UTF-8 but was converted as Shift-JIS "
    "(--source-encoding utf-8 converts it from UTF-8)\n";
// file, put_read_as_utf8 or put_read_as_sjis
inline constexpr char put_chosen[] = "%s: read as %s\n";
inline constexpr char put_read_as_utf8[] = "UTF-8";
inline constexpr char put_read_as_sjis[] = "Shift-JIS";
// file, count, "s" or "", "s" or "" (for the lines), the line numbers
inline constexpr char put_unconverted[] =
    "hostdisk-image put: warning: %s: %ld character%s with no Shift-JIS form written as the geta "
    "mark (line%s %s)\n";
inline constexpr char put_name_for_one[] = "hostdisk-image %s: --name is for one FILE only\n";
inline constexpr char put_stdin_needs_name[] =
    "hostdisk-image %s: FILE '-' (standard input) needs --name\n";
// record length, track bytes
inline constexpr char put_record_too_long[] =
    "a record of %d bytes does not fit a track of %d bytes";
inline constexpr char put_block_too_long[] = "a block of %d bytes does not fit a track of %d bytes";
// The record length, the type (length, text), the sector size.
inline constexpr char put_record_over_sector[] =
    "a record of %d bytes is longer than a Diskette %.*s with %d-byte sectors holds (basic "
    "exchange: a record within one sector)";
// The block length, the type (length, text), the sector size.
inline constexpr char put_block_over_sector[] =
    "a block of %d bytes is longer than a Diskette %.*s with %d-byte sectors has (basic "
    "exchange: no block longer than a sector)";

}  // namespace image_text
