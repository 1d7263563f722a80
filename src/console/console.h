// SPDX-License-Identifier: MIT
// The console: every text the program shows goes through here.
//
// Texts are kept in UTF-8 (see messages.h). The character set of the locale chooses how they
// are shown: UTF-8 under a UTF-8 locale, Shift-JIS under a Shift-JIS one, EUC-JP under an
// EUC-JP one, and under every other set (C and POSIX too) English in ASCII, with the bytes of
// names that are no ASCII shown as escapes. English under a locale whose language is English,
// else Japanese. On a terminal the lines are rewritten as they go (the record counter); a log
// or a pipe gets each line once, in its final form (console_lines.h).
// HOSTDISK_CONSOLE=sjis or HOSTDISK_CONSOLE=utf-8 gives the original console byte for byte in
// that encoding, wherever it goes; so does a capture (Shift-JIS unless utf-8 is asked for).
// Values that are put into a text (file names, numbers) are host bytes, written unchanged, but
// for names on the locale console (console_shown_name, sjis_for_console).
#pragma once

#include <string>
#include <string_view>

enum class console_encoding { shift_jis, utf8, euc_jp, ascii };

// The console encoding of a character set's name, as nl_langinfo(CODESET) gives it or as a
// locale's name carries it behind its dot ("ja_JP.eucJP", "C.UTF-8"); ascii for every set that
// is none of the three, and for a name without a character set ("C", "POSIX").
console_encoding console_encoding_of_codeset(std::string_view codeset);
console_encoding console_encoding_of_locale_name(std::string_view locale_name);

// Writes one text to standard error.
void console_text(std::string_view utf8_text);

// printf-style: the format (a text of messages.h) is put into the console code first, then the
// arguments are formatted into it.
[[gnu::format(printf, 1, 2)]] void console_format(const char* utf8_format, ...);
// The same for a text that shows a count: in English its form for one (the english_one of its
// row in messages.h) when count is 1. The count is passed among the arguments as well.
[[gnu::format(printf, 2, 3)]] void console_format_count(long count, const char* utf8_format, ...);

// The record counter of the console line, "\e[7D(%5d)": back over the seven columns that the
// line leaves for it, or over the counter shown before. A count past 99,999 takes more than
// seven columns, and the next step back is as wide as it. The bytes are console_format's; the
// digits of the last count are stepped in place when count follows it.
void console_record_counter(int count);
// Back over 変換中 and the counter ("\e[13D" while it is seven columns wide), for the text that
// takes their place.
void console_back_over_counter();

// When memory has run out: the text on standard error in the console's language and encoding
// as the environment names them (no locale is loaded), made without allocating anything.
void console_text_without_memory(std::string_view utf8_text);

// The one text that goes to standard output ("setftime err"; the help screens too).
void console_stdout_text(std::string_view utf8_text);
// The errno of the first write to standard output that failed; 0 while none did.
int console_stdout_error();

// The bytes with every control byte (C0 and DEL) as an escape: \t, \n, \r, \e, else \xNN
// (two lower-case hex digits); all other bytes as they are.
std::string escape_control_bytes(std::string_view bytes);
// The same, and every byte from 0x80 on as \xNN too: what an ASCII console shows of a name.
std::string escape_non_ascii_bytes(std::string_view bytes);
// Every byte as \xNN: both bytes of a double-byte character on an ASCII console, its second
// one too where that is an ASCII byte.
std::string escape_every_byte(std::string_view bytes);
// A name (a file's, a directory's, a data set's) as the console shows it: on the locale console
// its control bytes escaped (escape_control_bytes), so that no name can move the cursor or
// colour the terminal, and on an ASCII console every byte that is no ASCII as well
// (escape_non_ascii_bytes); HOSTDISK_CONSOLE and a capture keep every byte as it is.
std::string console_shown_name(std::string_view bytes);

// Writes out what is pending for standard error. Standard error is written when a line ends,
// when 4 KB are pending, and otherwise at most every 40 ms; before the program waits for a
// key, this is called.
void console_flush();

// The encoding chosen for standard error (decided once, on first use).
console_encoding console_current_encoding();

// Whether the console is the original one (HOSTDISK_CONSOLE, or a capture), byte for byte:
// the lines that only the locale console shows are left out.
bool console_is_original();

// Tests: while a capture is set, everything for standard error (and, separately, standard
// output) is appended to these strings instead of being written. Pass nullptr to end it.
void console_capture(std::string* standard_error, std::string* standard_output = nullptr);
// Tests: forget the encoding and language decided so far (so the environment is looked at
// again).
void console_reset_encoding();

// Shift-JIS bytes of a UTF-8 text, from the program's own Shift-JIS table (sjis_table.h).
// Characters that Shift-JIS has no form for become '?'; the tests make sure that no text of
// messages.h has one.
std::string utf8_to_console_sjis(std::string_view utf8_text, bool* complete = nullptr);

// Shift-JIS text (an MS-DOS name, a label's name) as the console writes it: unchanged on a
// Shift-JIS console, in UTF-8 or EUC-JP on such a console; right-aligned in width columns; its
// control bytes escaped on the locale console (console_shown_name). An ASCII console shows
// each byte of a character that is no ASCII as \xNN, both bytes of a double-byte character.
std::string sjis_for_console(std::string_view sjis, std::size_t width = 0);
