// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "console/console_lines.h"
#include "console/messages.h"
#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

// How the console writes, decided once from the environment (console_reset_encoding forgets it).
struct console_mode {
    console_encoding encoding = console_encoding::shift_jis;
    bool english = false;
    bool lines_only = false;  // no terminal: each line as a terminal would finally show it
    bool original = true;     // the original console, byte for byte; else control bytes of
                              // names are shown as escapes
};

std::optional<console_mode> chosen_mode;
unsigned mode_generation = 0;  // counts the decisions, so that a cache sees a new one
console_lines error_lines;
std::string* captured_error = nullptr;
std::string* captured_output = nullptr;
int standard_output_error = 0;  // the errno of the first write to standard output that failed
// For a log or a pipe, the record counter that came last and has not gone through the lines
// yet: the next one writes over the same columns with the same step back, so only the last of
// a run of them needs to (the line shows the same either way).
std::string deferred_counter;
// Or, without a copy for every count, the counter's own bytes while they stay as they were.
const std::string* deferred_in_place = nullptr;

std::string_view deferred_bytes() {
    return deferred_in_place != nullptr ? std::string_view(*deferred_in_place)
                                        : std::string_view(deferred_counter);
}

void forget_deferred() {
    deferred_counter.clear();
    deferred_in_place = nullptr;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty, as the C library takes the
// character set from them; nullptr when none is.
const char* locale_name_of_environment() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

// The encoding of the character set of the locale that the environment names. The program's
// own locale stays "C"; a locale that is not installed counts by its name.
console_encoding encoding_of_locale() {
    // The locales built into the C library are known by their names: asking setlocale would
    // read the locale alias file first, which costs a short run a tenth of its work.
    const char* name = locale_name_of_environment();
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return console_encoding::ascii;
    if (std::strcmp(name, "C.UTF-8") == 0 || std::strcmp(name, "C.utf8") == 0)
        return console_encoding::utf8;
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    console_encoding encoding = console_encoding::ascii;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        encoding = console_encoding_of_codeset(nl_langinfo(CODESET));
    } else {
        encoding = console_encoding_of_locale_name(name);
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    return encoding;
}

// The language of messages is the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is
// set; English when it begins with "en", else the program's own Japanese.
bool locale_is_english() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return std::strncmp(value, "en", 2) == 0;
    }
    return false;
}

// HOSTDISK_CONSOLE=sjis or utf-8 gives the original console, byte for byte, in that encoding
// wherever it goes; so does a capture. Otherwise the locale decides the encoding and the
// language, and a terminal gets the rewritten lines, a log or a pipe only their final form.
// The encoding of the original console that HOSTDISK_CONSOLE asks for, if it asks for one.
std::optional<console_encoding> forced_encoding() {
    const char* forced = std::getenv("HOSTDISK_CONSOLE");
    if (forced == nullptr) return std::nullopt;
    if (std::strcmp(forced, "utf-8") == 0 || std::strcmp(forced, "utf8") == 0)
        return console_encoding::utf8;
    if (std::strcmp(forced, "sjis") == 0) return console_encoding::shift_jis;
    return std::nullopt;
}

console_mode decide_mode() {
    if (std::optional<console_encoding> forced = forced_encoding())
        return {*forced, false, false, true};
    if (captured_error != nullptr) return {.original = true};
    console_mode mode;
    mode.original = false;
    mode.encoding = encoding_of_locale();
    // An ASCII console has no Japanese.
    mode.english = mode.encoding == console_encoding::ascii || locale_is_english();
    mode.lines_only = !isatty(STDERR_FILENO);
    return mode;
}

const console_mode& current_mode() {
    if (!chosen_mode) {
        chosen_mode = decide_mode();
        ++mode_generation;
        error_lines = console_lines{};
        error_lines.encoding = chosen_mode->encoding;
        forget_deferred();
    }
    return *chosen_mode;
}

// The text in the console's language; in English its form for one when one is asked and it
// has one.
std::string_view in_language(std::string_view text, bool one = false) {
    if (!current_mode().english) return text;
    for (const text::translation& t : text::english_texts)
        if (text == t.japanese) return one && t.english_one != nullptr ? t.english_one : t.english;
    return text;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// A text in the console's language and encoding. EUC-JP is made from the Shift-JIS bytes; an
// ASCII console has '?' for whatever is not ASCII (the English texts are all ASCII).
std::string to_console(std::string_view utf8_text, bool one = false) {
    utf8_text = in_language(utf8_text, one);
    const console_encoding encoding = current_mode().encoding;
    if (encoding == console_encoding::utf8 || is_ascii(utf8_text)) return std::string(utf8_text);
    if (encoding == console_encoding::euc_jp)
        return sjis_to_euc_jp(utf8_to_console_sjis(utf8_text));
    if (encoding == console_encoding::ascii) {
        std::string out;
        for (std::size_t at = 0; at < utf8_text.size();) {
            utf8_character c = utf8_character_at(utf8_text, at);
            out.push_back(c.length == 1 && (utf8_text[at] & 0x80) == 0 ? utf8_text[at] : '?');
            at += c.length;
        }
        return out;
    }
    return utf8_to_console_sjis(utf8_text);
}

// Standard error is written out when a line ends, when 4 KB are pending, and otherwise at
// most every 40 ms: the record counter of a long file changes many thousand times a second,
// and one write for each change would cost more than the conversion itself. The bytes are the
// same either way. Reading a key, standard output and the end of the program write out what
// is pending.
constexpr long pending_nanoseconds = 40'000'000;
constexpr std::size_t largest_pending = 4096;
std::string pending_error;
std::timespec last_written{};
bool flush_at_exit = false;

void write_pending() {
    if (pending_error.empty()) return;
    std::fwrite(pending_error.data(), 1, pending_error.size(), stderr);
    std::fflush(stderr);
    pending_error.clear();
}

long nanoseconds_since(const std::timespec& then, const std::timespec& now) {
    return (now.tv_sec - then.tv_sec) * 1'000'000'000L + (now.tv_nsec - then.tv_nsec);
}

void feed_lines(std::string_view bytes) {
    if (!deferred_bytes().empty()) {
        console_lines_feed(error_lines, deferred_bytes(), pending_error);
        forget_deferred();
    }
    console_lines_feed(error_lines, bytes, pending_error);
    write_pending();
}

void flush_at_exit_once() {
    if (!flush_at_exit) {
        std::atexit(console_flush);
        flush_at_exit = true;
    }
}

void write_error(std::string_view bytes) {
    if (captured_error != nullptr) {
        captured_error->append(bytes);
        return;
    }
    flush_at_exit_once();
    if (current_mode().lines_only) {  // only whole lines, so at once
        feed_lines(bytes);
        return;
    }
    pending_error.append(bytes);
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (bytes.find('\n') != std::string_view::npos || pending_error.size() >= largest_pending ||
        nanoseconds_since(last_written, now) >= pending_nanoseconds) {
        write_pending();
        last_written = now;
    }
}

// The conversions that the texts use: %s and %d, each with an optional width, and %%. They
// are formatted here because the C library's printf costs more than the rest of a record's
// work, and the record counter is formatted once per record. Other formats go to vsnprintf.
bool only_plain_conversions(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && format[i] == '%') continue;
        if (i < format.size() && format[i] == '0') return false;  // a flag, not a width
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i >= format.size() || (format[i] != 's' && format[i] != 'd')) return false;
    }
    return true;
}

void format_plain(std::string_view format, va_list args, std::string& out) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        std::size_t percent = std::min(format.find('%', i), format.size());
        out.append(format.substr(i, percent - i));
        if ((i = percent) == format.size()) break;
        if (format[++i] == '%') {
            out.push_back('%');
            continue;
        }
        std::size_t width = 0;
        for (; format[i] >= '0' && format[i] <= '9'; ++i)
            width = width * 10 + static_cast<std::size_t>(format[i] - '0');
        char digits[16];
        std::string_view value;
        if (format[i] == 'd') {
            auto end = std::to_chars(digits, digits + sizeof digits, va_arg(args, int)).ptr;
            value = std::string_view(digits, static_cast<std::size_t>(end - digits));
        } else {
            const char* text = va_arg(args, const char*);
            value = text != nullptr ? text : "(null)";
        }
        if (value.size() < width) out.append(width - value.size(), ' ');
        out.append(value);
    }
}

// The record counter (text::record_counter, one %Nd in it): the bytes of the last count, and
// where its number lies, so that the next count steps the digits in place.
struct counter_text {
    std::string bytes;
    std::size_t field = 0;       // where the number's field begins
    std::size_t last_digit = 0;  // where it ends
    int count = 0;
    bool collapsible = false;  // ESC [ n D and then n one-column characters
    unsigned generation = 0;
    unsigned since_clock = 0;    // counts written since the clock was looked at
    std::size_t pending_at = 0;  // where in the pending bytes the last count went
};

counter_text counter;

// "ESC [ n D" followed by exactly n printable ASCII characters.
bool steps_back_over_itself(std::string_view bytes) {
    if (bytes.size() < 4 || bytes[0] != '\033' || bytes[1] != '[') return false;
    std::size_t n = 0, i = 2;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        n = n * 10 + static_cast<std::size_t>(bytes[i] - '0');
    if (i >= bytes.size() || bytes[i] != 'D' || bytes.size() - i - 1 != n) return false;
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i) + 1, bytes.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F; });
}

void format_counter(int count) {
    std::string format = to_console(text::record_counter);
    std::size_t percent = format.find('%');
    std::size_t width = 0, d = percent + 1;
    for (; format[d] >= '0' && format[d] <= '9'; ++d)
        width = width * 10 + static_cast<std::size_t>(format[d] - '0');
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    auto length = static_cast<std::size_t>(end - digits);
    counter.bytes.assign(format, 0, percent);
    counter.field = counter.bytes.size();
    if (length < width) counter.bytes.append(width - length, ' ');
    counter.bytes.append(digits, length);
    counter.last_digit = counter.bytes.size() - 1;
    counter.bytes.append(format, d + 1);
    counter.collapsible = steps_back_over_itself(counter.bytes);
}

// One more than the count in place; false, and the bytes as they were, when the field has no
// room for another digit.
[[gnu::always_inline]] inline bool step_counter() {
    std::size_t i = counter.last_digit;
    for (; counter.bytes[i] == '9'; --i)
        if (i == counter.field) return false;
    char& digit = counter.bytes[i];
    digit = digit == ' ' ? '1' : static_cast<char>(digit + 1);
    std::fill(counter.bytes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
              counter.bytes.begin() + static_cast<std::ptrdiff_t>(counter.last_digit) + 1, '0');
    return true;
}

// The clock is looked at once every so many counts: between two looks the counter grows by
// well under the 4 KB that are written out anyway (and on a terminal, where a count takes the
// place of the one before, not at all).
constexpr unsigned counts_per_clock = 64;

// On a terminal the count takes the place of the one before it while that one is still
// pending: a counter that steps back over as many columns as it then fills shows the same over
// the one before as alone, so the terminal draws it at most every 40 ms, and with its last
// value before anything else is written. The original console keeps every count's bytes.
[[gnu::always_inline]] inline bool counter_is_pending() {
    const std::size_t size = counter.bytes.size();
    if (!counter.collapsible || pending_error.size() != counter.pending_at + size) return false;
    for (std::size_t i = 0; i < counter.field; ++i)
        if (pending_error[counter.pending_at + i] != counter.bytes[i]) return false;
    return true;
}

[[gnu::always_inline]] inline void put_pending_digits() {
    for (std::size_t i = counter.field; i <= counter.last_digit; ++i)
        pending_error[counter.pending_at + i] = counter.bytes[i];
}

[[gnu::always_inline]] inline void write_pending_when_due() {
    if (pending_error.size() < largest_pending && ++counter.since_clock < counts_per_clock) return;
    counter.since_clock = 0;
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (pending_error.size() >= largest_pending ||
        nanoseconds_since(last_written, now) >= pending_nanoseconds) {
        write_pending();
        last_written = now;
    }
}

void write_counter() {
    if (captured_error != nullptr) {
        captured_error->append(counter.bytes);
        return;
    }
    flush_at_exit_once();
    if (current_mode().lines_only) {
        if (counter.collapsible && (!deferred_bytes().empty() || error_lines.unfinished.empty()))
            deferred_in_place = &counter.bytes;
        else
            feed_lines(counter.bytes);
        return;
    }
    if (!current_mode().original && counter_is_pending()) {
        put_pending_digits();
    } else {
        counter.pending_at = pending_error.size();
        pending_error.append(counter.bytes);
    }
    write_pending_when_due();
}

}  // namespace

std::string utf8_to_console_sjis(std::string_view utf8_text, bool* complete) {
    std::string out;
    out.reserve(utf8_text.size());
    std::size_t replaced = append_utf8_as_sjis(out, utf8_text, "?");
    if (complete != nullptr) *complete = replaced == 0;
    return out;
}

console_encoding console_current_encoding() {
    return current_mode().encoding;
}

bool console_is_original() {
    return current_mode().original;
}

void console_reset_encoding() {
    chosen_mode.reset();
}

void console_capture(std::string* standard_error, std::string* standard_output) {
    captured_error = standard_error;
    captured_output = standard_output;
    chosen_mode.reset();
}

void console_text(std::string_view utf8_text) {
    write_error(to_console(utf8_text));
}

namespace {

// A format as the console writes it.
struct console_format_text {
    std::string utf8;
    bool one = false;  // the English form for one
    unsigned generation = 0;
    std::string format;
    bool plain = false;
};

// The formats of the last calls, each made once: a file's line comes with the same few formats
// for every file, the record counter with the same one for every record.
const console_format_text& format_for_console(const char* utf8_format, bool one = false) {
    static std::array<console_format_text, 4> kept;
    static std::size_t next = 0;
    for (const console_format_text& k : kept)
        if (k.generation == mode_generation && k.one == one && k.utf8 == utf8_format) return k;
    console_format_text& made = kept[next];
    next = (next + 1) % kept.size();
    made.utf8 = utf8_format;
    made.one = one;
    made.generation = mode_generation;
    made.format = to_console(utf8_format, one);
    made.plain = only_plain_conversions(made.format);
    return made;
}

void format_with(const console_format_text& kept, va_list args) {
    const std::string& format = kept.format;
    if (kept.plain) {
        static std::string out;  // kept: the record counter comes once per record
        out.clear();
        format_plain(format, args, out);
        write_error(out);
    } else {
        va_list again;
        va_copy(again, args);
        int length = std::vsnprintf(nullptr, 0, format.c_str(), args);
        if (length > 0) {
            std::vector<char> out(static_cast<std::size_t>(length) + 1);
            std::vsnprintf(out.data(), out.size(), format.c_str(), again);
            write_error(std::string_view(out.data(), static_cast<std::size_t>(length)));
        }
        va_end(again);
    }
}

}  // namespace

void console_format(const char* utf8_format, ...) {
    current_mode();
    const console_format_text& kept = format_for_console(utf8_format);
    va_list args;
    va_start(args, utf8_format);
    format_with(kept, args);
    va_end(args);
}

void console_format_count(long count, const char* utf8_format, ...) {
    current_mode();
    const console_format_text& kept = format_for_console(utf8_format, count == 1);
    va_list args;
    va_start(args, utf8_format);
    format_with(kept, args);
    va_end(args);
}

namespace {
constexpr int counter_columns_at_first = 7;  // the blanks behind 変換中
int counter_columns = counter_columns_at_first;

int columns_of_counter(int count) {
    int digits = 5;
    if (count < 100000) return digits + 2;
    for (int rest = count / 100000; rest > 0; rest /= 10) ++digits;
    return digits + 2;  // and the parentheses
}

// text::record_counter with count, as console_format gives it.
void write_record_counter(int count) {
    current_mode();
    if (counter.generation != mode_generation || counter.count < 1 || count != counter.count + 1 ||
        !step_counter()) {
        if (deferred_in_place != nullptr) {  // the deferred counter keeps its bytes
            deferred_counter = counter.bytes;
            deferred_in_place = nullptr;
        }
        counter.generation = mode_generation;
        format_counter(count);
    }
    counter.count = count;
    write_counter();
}
}  // namespace

namespace {
// Any count but the next one of a deferred counter (out of line, so that one costs little).
[[gnu::noinline]] void show_record_counter(int count) {
    // The next count over the one still pending for a terminal: only its digits step, there.
    if (count == counter.count + 1 && count < 100000 && captured_error == nullptr && chosen_mode &&
        !chosen_mode->original && !chosen_mode->lines_only &&
        counter.generation == mode_generation && counter_columns == counter_columns_at_first &&
        counter_is_pending() && step_counter()) {
        put_pending_digits();
        counter.count = count;
        write_pending_when_due();
        return;
    }
    if (count <= 1) counter_columns = counter_columns_at_first;  // a new console line
    if (counter_columns == counter_columns_at_first)
        write_record_counter(count);
    else
        console_format(text::record_counter_wide, counter_columns, count);
    counter_columns = columns_of_counter(count);
}
}  // namespace

void console_record_counter(int count) {
    // The next count of a counter that a log or a pipe is owed anyway: only its digits step.
    if (deferred_in_place == &counter.bytes && chosen_mode &&
        counter.generation == mode_generation && count > 1 && count < 100000 &&
        count == counter.count + 1 && counter_columns == counter_columns_at_first &&
        step_counter()) {
        counter.count = count;
        return;
    }
    show_record_counter(count);
}

void console_back_over_counter() {
    if (counter_columns == counter_columns_at_first)
        console_text(text::cursor_back_13);
    else
        console_format(text::cursor_back, counter_columns + 6);
    counter_columns = counter_columns_at_first;
}

void console_flush() {
    if (chosen_mode && chosen_mode->lines_only) {
        if (!deferred_bytes().empty()) feed_lines({});
        console_lines_flush(error_lines, pending_error);
    }
    write_pending();
}

void console_text_without_memory(std::string_view utf8_text) {
    console_encoding encoding = console_encoding::shift_jis;
    bool english = false;
    if (std::optional<console_encoding> forced = forced_encoding()) {
        encoding = *forced;
    } else {
        const char* name = locale_name_of_environment();
        encoding =
            name != nullptr ? console_encoding_of_locale_name(name) : console_encoding::ascii;
        english = encoding == console_encoding::ascii || locale_is_english();
    }
    if (english)
        for (const text::translation& t : text::english_texts)
            if (utf8_text == t.japanese) utf8_text = t.english;
    char out[1024];
    std::size_t length = 0;
    for (std::size_t at = 0; at < utf8_text.size() && length + 4 <= sizeof out;) {
        utf8_character c = utf8_character_at(utf8_text, at);
        if (encoding == console_encoding::utf8 || c.length == 1) {
            std::memcpy(out + length, utf8_text.data() + at, c.length);
            length += c.length;
        } else if (encoding == console_encoding::ascii) {
            out[length++] = '?';
        } else {
            std::uint16_t code = '?';
            if (c.code_point) code = unicode_to_sjis(*c.code_point).value_or(code);
            std::array<char, 2> bytes{};
            std::size_t count = 0;
            if (code > 0xFF) bytes[count++] = static_cast<char>(code >> 8);
            bytes[count++] = static_cast<char>(code & 0xFF);
            if (encoding == console_encoding::euc_jp) {
                length +=
                    sjis_character_as_euc_jp(std::string_view(bytes.data(), count), out + length);
            } else {
                std::memcpy(out + length, bytes.data(), count);
                length += count;
            }
        }
        at += c.length;
    }
    if (captured_error == nullptr) write_pending();
    for (std::size_t done = 0; done < length;) {
        ssize_t n = write(STDERR_FILENO, out + done, length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

void console_stdout_text(std::string_view utf8_text) {
    std::string bytes = to_console(utf8_text);
    write_pending();  // in the order the program wrote them
    if (captured_output != nullptr) {
        captured_output->append(bytes);
        return;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    written = std::fflush(stdout) == 0 && written;
    if (!written && standard_output_error == 0) standard_output_error = errno != 0 ? errno : EIO;
}

int console_stdout_error() {
    return standard_output_error;
}

namespace {

void put_hex_escape(unsigned char b, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0x0F]);
}

std::string escape_bytes(std::string_view bytes, bool non_ascii) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F && (b < 0x80 || !non_ascii)) {
            out.push_back(c);
            continue;
        }
        switch (b) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case 0x1B:
                out += "\\e";
                break;
            default:
                put_hex_escape(b, out);
        }
    }
    return out;
}

}  // namespace

std::string escape_control_bytes(std::string_view bytes) {
    return escape_bytes(bytes, false);
}

std::string escape_non_ascii_bytes(std::string_view bytes) {
    return escape_bytes(bytes, true);
}

std::string escape_every_byte(std::string_view bytes) {
    std::string out;
    out.reserve(4 * bytes.size());
    for (char c : bytes) put_hex_escape(static_cast<unsigned char>(c), out);
    return out;
}

std::string console_shown_name(std::string_view bytes) {
    const console_mode& mode = current_mode();
    if (mode.original) return std::string(bytes);
    if (mode.encoding == console_encoding::ascii) return escape_non_ascii_bytes(bytes);
    return escape_control_bytes(bytes);
}

namespace {

// Letters in lower case, without '-' and '_': "EUC-JP", "eucJP" and "euc_jp" are one name.
bool same_codeset_name(std::string_view name, std::string_view plain_lower) {
    std::size_t k = 0;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (k >= plain_lower.size() || plain_lower[k++] != lower) return false;
    }
    return k == plain_lower.size();
}

}  // namespace

console_encoding console_encoding_of_codeset(std::string_view codeset) {
    if (same_codeset_name(codeset, "utf8")) return console_encoding::utf8;
    for (std::string_view name : {"sjis", "shiftjis", "cp932", "windows31j", "mskanji", "pck"})
        if (same_codeset_name(codeset, name)) return console_encoding::shift_jis;
    for (std::string_view name : {"eucjp", "ujis", "eucjpms", "cp51932"})
        if (same_codeset_name(codeset, name)) return console_encoding::euc_jp;
    return console_encoding::ascii;
}

console_encoding console_encoding_of_locale_name(std::string_view locale_name) {
    // language[_territory][.codeset][@modifier]
    std::size_t dot = locale_name.find('.');
    if (dot == std::string_view::npos) return console_encoding::ascii;
    std::string_view codeset = locale_name.substr(dot + 1);
    return console_encoding_of_codeset(codeset.substr(0, codeset.find('@')));
}

std::string sjis_for_console(std::string_view sjis, std::size_t width) {
    std::string padded(width > sjis.size() ? width - sjis.size() : 0, ' ');
    padded += sjis;
    switch (console_current_encoding()) {
        case console_encoding::shift_jis:
            return console_shown_name(padded);
        case console_encoding::euc_jp:
            return console_shown_name(sjis_to_euc_jp(padded));
        case console_encoding::ascii: {
            // Both bytes of a double-byte character escaped, a trail byte in the ASCII range too.
            std::string out;
            for (std::size_t at = 0; at < padded.size();) {
                std::size_t length = sjis_char_length(padded, at);
                std::string_view character(padded.data() + at, length);
                out +=
                    length == 2 ? escape_every_byte(character) : escape_non_ascii_bytes(character);
                at += length;
            }
            return out;
        }
        case console_encoding::utf8:
            break;
    }
    return console_shown_name(sjis_to_utf8(padded));
}
