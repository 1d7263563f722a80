// The I/O floor of a run: what any program must at least do to put the same data set bytes
// into the image. It reads every source file whole, writes `bytes` bytes into the image file
// in place (one write per stretch between two syncs) and makes them durable with `syncs`
// fdatasync calls spread evenly over the bytes, as many as the run itself makes.
//
//   hostdisk_io_floor IMAGE BYTES SYNCS [SOURCE...]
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
    if (argc < 4) {
        std::fputs("usage: hostdisk_io_floor IMAGE BYTES SYNCS [SOURCE...]\n", stderr);
        return 2;
    }
    std::size_t bytes = std::strtoul(argv[2], nullptr, 10);
    long syncs = std::strtol(argv[3], nullptr, 10);
    std::vector<char> buffer(1 << 16);
    for (int i = 4; i < argc; ++i)
        if (!read_whole(argv[i], buffer)) return std::perror(argv[i]), 1;

    int fd = open(argv[1], O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return std::perror(argv[1]), 1;
    auto image_size = static_cast<std::size_t>(st.st_size);
    if (bytes > image_size) return std::fputs("more bytes than the image holds\n", stderr), 1;
    std::vector<char> data(bytes, '\x40');
    std::size_t done = 0;
    for (long k = 1; k <= syncs || done < bytes; ++k) {
        std::size_t upto = syncs > 0 && k <= syncs ? bytes * static_cast<std::size_t>(k) /
                                                         static_cast<std::size_t>(syncs)
                                                   : bytes;
        if (!write_at(fd, data.data() + done, upto - done, static_cast<off_t>(done)))
            return std::perror("write"), 1;
        done = upto;
        if (k <= syncs && fdatasync(fd) != 0) return std::perror("fdatasync"), 1;
    }
    return close(fd) == 0 ? 0 : 1;
}
