// The console: every text the program shows goes through here.
//
// Texts are kept in UTF-8 (see messages.h). The locale chooses how they are shown: UTF-8 under
// a UTF-8 locale, else Shift-JIS, the system's own console code; English under a locale whose
// language is English, else Japanese. On a terminal the lines are rewritten as they go (the
// record counter); a log or a pipe gets each line once, in its final form (console_lines.h).
// HOSTDISK_CONSOLE=sjis or HOSTDISK_CONSOLE=utf-8 gives the original console byte for byte in
// that encoding, wherever it goes; so does a capture (Shift-JIS unless utf-8 is asked for).
// Values that are put into a text (file names, numbers) are host bytes, written unchanged.
#pragma once

#include <string>
#include <string_view>

enum class console_encoding { shift_jis, utf8 };

// Writes one text to standard error.
void console_text(std::string_view utf8_text);

// printf-style: the format (a text of messages.h) is put into the console code first, then the
// arguments are formatted into it.
[[gnu::format(printf, 1, 2)]] void console_format(const char* utf8_format, ...);

// The record counter of the console line, "\e[7D(%5d)": back over the seven columns that the
// line leaves for it, or over the counter shown before. A count past 99,999 takes more than
// seven columns, and the next step back is as wide as it. The bytes are console_format's; the
// digits of the last count are stepped in place when count follows it.
void console_record_counter(int count);
// Back over 変換中 and the counter ("\e[13D" while it is seven columns wide), for the text that
// takes their place.
void console_back_over_counter();

// True when the locale decides the console; false for the original console's bytes
// (HOSTDISK_CONSOLE, a capture). A line that the original console never showed, added to say
// more than it did, is written only when this is true.
bool console_follows_locale();

// The one text that goes to standard output ("setftime err").
void console_stdout_text(std::string_view utf8_text);

// Writes out what is pending for standard error. Standard error is written when a line ends,
// when 4 KB are pending, and otherwise at most every 40 ms; before the program waits for a
// key, this is called.
void console_flush();

// The encoding chosen for standard error (decided once, on first use).
console_encoding console_current_encoding();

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
