// SPDX-License-Identifier: MIT
#include "image_tool/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>

#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

// A dot is refused only in first place, which rules out "." and "..". "%" is refused because it
// starts an escape: "A/B" becomes "A%2FB".
bool keeps_its_place(unsigned char c, bool first) {
    if (c < 0x20 || c >= 0x7F) return false;
    if (c == '/' || c == '\\' || c == '%') return false;
    return !(first && c == '.');
}

void put_escaped(unsigned char c, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
}

// With utf8, a character beyond ASCII that Shift-JIS has (a kanji, a kana, a half-width
// katakana) is written as its UTF-8; a byte that begins no character is escaped alone.
std::string safe_name(const std::string& name, bool utf8) {
    std::string out;
    for (std::size_t k = 0; k < name.size();) {
        auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x80 || !utf8) {
            if (keeps_its_place(c, k == 0))
                out.push_back(static_cast<char>(c));
            else
                put_escaped(c, out);
            ++k;
            continue;
        }
        const std::size_t length = sjis_char_length(name, k);
        const auto code = static_cast<std::uint16_t>(
            length == 2 ? c << 8 | static_cast<unsigned char>(name[k + 1]) : c);
        if (std::optional<std::uint32_t> character = sjis_to_unicode(code)) {
            append_utf8(out, *character);
            k += length;
        } else {
            put_escaped(c, out);
            ++k;
        }
    }
    return out.empty() ? "_" : out;
}

std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// A file that is replaced is cut to nothing, unless it has other names (hard links): writing
// it would change the file that they name too (EMLINK); or unless it is no regular file (one
// that took the name since the targets were looked at: EINVAL).
bool cut_for_replacing(int file) {
    struct stat status {};
    if (fstat(file, &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (status.st_nlink > 1) {
        errno = EMLINK;
        return false;
    }
    return ftruncate(file, 0) == 0;
}

}  // namespace

std::vector<std::string> output_file_names(const std::vector<std::string>& data_set_names,
                                           const std::string& extension, bool utf8) {
    std::vector<std::string> names;
    std::set<std::string> taken;  // letter case aside
    for (const std::string& data_set : data_set_names) {
        std::string base = safe_name(data_set, utf8);
        std::string name = base + extension;
        for (int n = 2; taken.contains(folded(name)); ++n)
            name = base + "~" + std::to_string(n) + extension;
        taken.insert(folded(name));
        names.push_back(name);
    }
    return names;
}

int open_output_directory(const std::string& path) {
    // An existing path passes here; O_DIRECTORY then makes the open fail unless it is a directory.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool output_file_exists(int directory, const std::string& name) {
    struct stat status {};
    // A symbolic link counts as existing even when its target does not.
    return fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool write_output_file(int directory, const std::string& name, const std::string& bytes,
                       bool replace) {
    // Without waiting: a FIFO that took the name meanwhile is refused, never waited for.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (replace ? 0 : O_EXCL);
    int file = openat(directory, name.c_str(), flags, 0666);
    if (file < 0) return false;
    if (replace && !cut_for_replacing(file)) {
        int error = errno;
        close(file);
        errno = error;
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(file, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : ENOSPC;
            close(file);
            errno = error;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return close(file) == 0;
}
