// SPDX-License-Identifier: MIT
// Reading files as MS-DOS delivers them, and the dates of files and of the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dos/dos.h"
#include "host/host_io.h"
#include "host/host_process.h"

namespace {

constexpr std::size_t buffer_size = 64 * 1024;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t end_of_text = 0x1A;  // Ctrl-Z ends a text file

// Makes sure a byte is buffered; false at the end of the file or on a read error (failed).
bool fill(dos_file& file) {
    if (file.position < file.filled) return true;
    if (file.failed || (file.descriptor < 0 && !file.producer)) return false;
    ssize_t count;
    if (file.descriptor < 0) {
        count = file.producer(file.buffer.data(), file.buffer.size());
    } else {
        do {
            count = host_io_read(file.descriptor, file.buffer.data(), file.buffer.size());
        } while (count < 0 && errno == EINTR);
    }
    if (count < 0) file.failed = true;
    file.position = 0;
    file.filled = count > 0 ? static_cast<std::size_t>(count) : 0;
    file.next_return = file.next_end_of_text = file.next_special = dos_file::not_known;
    return count > 0;
}

// Where the byte lies next in the buffer (filled when nowhere), looked for again only when
// the last answer lies behind the position.
std::size_t next_in_buffer(dos_file& file, std::size_t& known, std::uint8_t byte) {
    if (known >= file.position && known <= file.filled) return known;
    const std::uint8_t* start = file.buffer.data();
    const void* hit = std::memchr(start + file.position, byte, file.filled - file.position);
    known = hit == nullptr
                ? file.filled
                : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - start);
    return known;
}

// Where the next carriage return or end-of-text byte lies in the buffer, whichever comes
// first (filled when neither does). Nothing lies between the position and the answer, so it
// holds as long as the position does not pass it.
[[gnu::noinline]] std::size_t find_next_special(dos_file& file) {
    file.next_special = std::min(next_in_buffer(file, file.next_return, carriage_return),
                                 next_in_buffer(file, file.next_end_of_text, end_of_text));
    return file.next_special;
}

inline std::size_t next_special_in_buffer(dos_file& file) {
    if (file.next_special >= file.position && file.next_special <= file.filled)
        return file.next_special;
    return find_next_special(file);
}

int end_or_error(dos_file& file) {
    if (file.failed) return dos_read_error;
    file.ended = true;
    return dos_end_of_file;
}

int open_read_only(const std::string& dos_path) {
    std::optional<std::string> host = dos_resolve_file(dos_path);
    if (!host || host->empty()) return -1;
    int descriptor;
    do {
        descriptor = host_io_open(host->c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A local time as the packed MS-DOS date; 0 outside the years 1980 to 2107.
std::uint16_t packed_date(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return 0;
    int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    return static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

}  // namespace

dos_file::~dos_file() {
    if (descriptor >= 0) close(descriptor);
}

std::unique_ptr<dos_file> dos_open(const std::string& dos_path, dos_open_mode mode) {
    int descriptor = open_read_only(dos_path);
    if (descriptor < 0) return nullptr;
    auto file = std::make_unique<dos_file>();
    file->descriptor = descriptor;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) return nullptr;
    file->mode = mode;
    file->last_write = status.st_mtime;
    if (S_ISREG(status.st_mode)) file->size_at_open = status.st_size;
    file->buffer.resize(buffer_size);
    return file;
}

std::unique_ptr<dos_file> dos_open_standard_input(dos_open_mode mode) {
    if (host_descriptor_was_closed(STDIN_FILENO)) return nullptr;
    int descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return nullptr;
    auto file = std::make_unique<dos_file>();
    file->descriptor = descriptor;
    file->mode = mode;
    file->last_write = std::time(nullptr);
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        file->size_at_open = status.st_size;
    file->buffer.resize(buffer_size);
    return file;
}

std::unique_ptr<dos_file> dos_open_producer(
    std::function<long(std::uint8_t*, std::size_t)> produce) {
    auto file = std::make_unique<dos_file>();
    file->mode = dos_open_mode::binary;
    file->producer = std::move(produce);
    file->buffer.resize(buffer_size);
    return file;
}

bool dos_file_changed_size(const dos_file& file) {
    if (file.descriptor < 0 || file.size_at_open < 0) return false;
    struct stat status {};
    return fstat(file.descriptor, &status) != 0 || status.st_size != file.size_at_open;
}

std::string_view dos_peek(dos_file& file) {
    if (file.ended || !fill(file)) return {};
    return {reinterpret_cast<const char*>(file.buffer.data()) + file.position,
            file.filled - file.position};
}

int dos_read_byte(dos_file& file) {
    if (file.failed) return dos_read_error;
    if (file.ended || !fill(file)) return end_or_error(file);
    std::uint8_t byte = file.buffer[file.position++];
    if (file.mode == dos_open_mode::binary) return byte;
    if (byte == end_of_text) {
        file.ended = true;
        return dos_end_of_file;
    }
    if (byte == carriage_return) {
        // CR LF is delivered as the LF; a CR before anything else (or at the end) stays.
        if (fill(file)) {
            if (file.buffer[file.position] == line_feed) {
                ++file.position;
                return line_feed;
            }
        } else if (file.failed) {
            return dos_read_error;
        }
    }
    return byte;
}

std::size_t dos_read_bytes(dos_file& file, std::uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    if (file.mode == dos_open_mode::binary) {
        while (done < count && !file.failed && !file.ended) {
            if (!fill(file)) {
                end_or_error(file);
                break;
            }
            std::size_t piece = std::min(count - done, file.filled - file.position);
            std::memcpy(buffer + done, file.buffer.data() + file.position, piece);
            file.position += piece;
            done += piece;
        }
        return done;
    }
    while (done < count) {
        int byte = dos_read_byte(file);
        if (byte < 0) break;
        buffer[done++] = static_cast<std::uint8_t>(byte);
    }
    return done;
}

std::size_t dos_read_line(dos_file& file, std::uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    // Most lines: bytes buffered (never after a read error, which leaves none) and nothing but
    // plain ones up to the line end or count.
    if (file.mode == dos_open_mode::text && file.position < file.filled && !file.ended) {
        const std::uint8_t* from = file.buffer.data() + file.position;
        std::size_t plain = next_special_in_buffer(file) - file.position;
        bool enough = plain >= count;
        if (enough) plain = count;
        if (const void* hit = std::memchr(from, line_feed, plain)) {
            plain = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - from) + 1;
            enough = true;
        }
        std::memcpy(buffer, from, plain);
        file.position += plain;
        if (enough) return plain;
        done = plain;  // a carriage return, the end-of-text byte or the buffer's end comes next
    }
    while (done < count && !file.failed && !file.ended) {
        if (!fill(file)) {
            end_or_error(file);
            break;
        }
        // The bytes up to the line end are copied at once, the line end with them; in text
        // mode a carriage return or the end-of-text byte goes through dos_read_byte.
        const std::uint8_t* from = file.buffer.data() + file.position;
        std::size_t most = std::min(count - done, file.filled - file.position);
        if (file.mode == dos_open_mode::text)
            most = std::min(most, next_special_in_buffer(file) - file.position);
        const void* hit = std::memchr(from, line_feed, most);
        std::size_t plain =
            hit == nullptr
                ? most
                : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - from) + 1;
        std::memcpy(buffer + done, from, plain);
        file.position += plain;
        done += plain;
        if (hit != nullptr) break;
        if (done == count || file.position == file.filled) continue;
        int byte = dos_read_byte(file);  // a carriage return or the end-of-text byte
        if (byte < 0) break;
        buffer[done++] = static_cast<std::uint8_t>(byte);
        if (byte == line_feed) break;
    }
    return done;
}

std::optional<std::uint16_t> dos_file_date(const std::string& dos_path) {
    int descriptor = open_read_only(dos_path);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    bool known = fstat(descriptor, &status) == 0;
    close(descriptor);
    if (!known) return std::nullopt;
    return packed_date(status.st_mtime);
}

std::uint16_t dos_file_date(const dos_file& file) {
    return packed_date(static_cast<std::time_t>(file.last_write));
}

dos_date dos_system_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
