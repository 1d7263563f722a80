// The I/O floor of a run: what any program must at least do to put the same data set bytes
// into the image. It reads every source file whole, then writes into the image file in place
// the stretches the run wrote, each with one write, and after each group makes them durable
// with one fdatasync: the same bytes at the same offsets between as many syncs as the run.
//
//   hostdisk_io_floor IMAGE GROUP[/GROUP...] [SOURCE...]
//   GROUP: OFFSET:BYTES[,OFFSET:BYTES...], the stretches written before one fdatasync
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool read_whole(const char* path, std::vector<char>& buffer) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = 0;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    }
    close(fd);
    return n == 0;
}

bool write_at(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, offset);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(
            "usage: hostdisk_io_floor IMAGE OFFSET:BYTES[,OFFSET:BYTES...][/...] "
            "[SOURCE...]\n",
            stderr);
        return 2;
    }
    struct stretch {
        std::size_t offset, bytes;
        bool sync_after;
    };
    std::vector<stretch> stretches;
    for (char* p = argv[2]; *p != '\0';) {
        stretch s{std::strtoul(p, &p, 10), 0, false};
        if (*p++ != ':') return std::fputs("a stretch is OFFSET:BYTES\n", stderr), 2;
        s.bytes = std::strtoul(p, &p, 10);
        s.sync_after = *p != ',';
        if (*p != '\0') ++p;
        stretches.push_back(s);
    }
    std::vector<char> buffer(1 << 16);
    for (int i = 3; i < argc; ++i)
        if (!read_whole(argv[i], buffer)) return std::perror(argv[i]), 1;

    int fd = open(argv[1], O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return std::perror(argv[1]), 1;
    std::vector<char> data(static_cast<std::size_t>(st.st_size), '\x40');
    for (const stretch& s : stretches) {
        if (s.offset + s.bytes > data.size())
            return std::fputs("a stretch beyond the end of the image\n", stderr), 1;
        if (!write_at(fd, data.data() + s.offset, s.bytes, static_cast<off_t>(s.offset)))
            return std::perror("write"), 1;
        if (s.sync_after && fdatasync(fd) != 0) return std::perror("fdatasync"), 1;
    }
    return close(fd) == 0 ? 0 : 1;
}
