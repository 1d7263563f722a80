// SPDX-License-Identifier: MIT
/* The floors of a run, in plain C (no C++ runtime, nothing before main but the C library's
 * start): what any program must at least do to put the same bytes into the image.
 *
 *   hostdisk_floor [--two-syncs | --no-syncs] IMAGE GROUP[/GROUP...] [SOURCE...]
 *   GROUP: OFFSET:BYTES[,OFFSET:BYTES...], the stretches the run wrote before one sync
 *
 * Without a SOURCE, the physical floor: it writes blanks into the image file in place, the
 * stretches the run wrote at the run's offsets, 64 KB a write as the run writes them, with an
 * fdatasync after each group as the run made one.
 *
 * With SOURCEs, the conversion floor: the same writes and syncs, their bytes the sources
 * converted. Each source is read in 64 KB pieces; every byte but the line end goes through
 * one 256-entry table (ASCII to EBCDIC) into 80-byte records, a line longer than 80 bytes
 * into as many records as it fills, each record padded with blanks, three records to a
 * 256-byte sector (the last 16 bytes blank); each source begins a sector. The sectors fill
 * the stretches in order, and what is left of them is written as blanks. It stops with 1
 * when the sectors do not fit into the stretches.
 *
 * --two-syncs makes the syncs two in all: one before the run's last group, one at the end.
 * --no-syncs makes none (what the syncs cost is the difference).
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { piece = 1 << 16, record = 80, sector = 256, blank = 0x40 };

static const unsigned char to_ebcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B,
    0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26,
    0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F, 0x40, 0x5A, 0x7F, 0x7B,
    0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E,
    0x4C, 0x7E, 0x6E, 0x6F, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
    0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92,
    0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
    0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07, 0x20, 0x21, 0x22, 0x23,
    0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B,
    0x04, 0x14, 0x3E, 0xFF, 0x41, 0xAA, 0x4A, 0xB1, 0x9F, 0xB2, 0x6A, 0xB5,
    0xBD, 0xB4, 0x9A, 0x8A, 0x5F, 0xCA, 0xAF, 0xBC, 0x90, 0x8F, 0xEA, 0xFA,
    0xBE, 0xA0, 0xB6, 0xB3, 0x9D, 0xDA, 0x9B, 0x8B, 0xB7, 0xB8, 0xB9, 0xAB,
    0x64, 0x65, 0x62, 0x66, 0x63, 0x67, 0x9E, 0x68, 0x74, 0x71, 0x72, 0x73,
    0x78, 0x75, 0x76, 0x77, 0xAC, 0x69, 0xED, 0xEE, 0xEB, 0xEF, 0xEC, 0xBF,
    0x80, 0xFD, 0xFE, 0xFB, 0xFC, 0xAD, 0xAE, 0x59, 0x44, 0x45, 0x42, 0x46,
    0x43, 0x47, 0x9C, 0x48, 0x54, 0x51, 0x52, 0x53, 0x58, 0x55, 0x56, 0x57,
    0x8C, 0x49, 0xCD, 0xCE, 0xCB, 0xCF, 0xCC, 0xE1, 0x70, 0xDD, 0xDE, 0xDB,
    0xDC, 0x8D, 0x8E, 0xDF
};

struct stretch {
    unsigned long offset, bytes;
    int sync_after;
};

static struct stretch* stretches;
static size_t stretch_count, current;
static unsigned long done_in_current;
static int image;

static unsigned char in[piece], out[piece];
static size_t used;          /* bytes of out in finished sectors */
static unsigned char* slot;  /* the record being filled */
static int records_in_sector;
static size_t column;

static void fail(const char* what) {
    perror(what);
    exit(1);
}

/* Past the stretches without bytes ("0:0": a sync with no write before it). */
static void skip_empty(void) {
    for (; current < stretch_count && stretches[current].bytes == 0; ++current)
        if (stretches[current].sync_after && fdatasync(image) != 0) fail("fdatasync");
}

/* The next bytes of the stretches, written in place; the sync after a group that ends. */
static void put(const unsigned char* data, size_t size) {
    while (size > 0) {
        skip_empty();
        if (current == stretch_count) {
            fputs("hostdisk_floor: the sectors do not fit into the stretches\n", stderr);
            exit(1);
        }
        struct stretch* s = &stretches[current];
        size_t room = s->bytes - done_in_current, n = size < room ? size : room;
        ssize_t written = pwrite(image, data, n, (off_t)(s->offset + done_in_current));
        if (written <= 0) fail("pwrite");
        data += written;
        size -= (size_t)written;
        done_in_current += (unsigned long)written;
        if (done_in_current == s->bytes) {
            if (s->sync_after && fdatasync(image) != 0) fail("fdatasync");
            ++current;
            done_in_current = 0;
        }
    }
}

static void end_sector(void) {
    memset(out + used + 3 * record, blank, sector - 3 * record);
    used += sector;
    records_in_sector = 0;
    if (used == sizeof out) {
        put(out, used);
        used = 0;
    }
    slot = out + used;
}

static void end_record(void) {
    memset(slot + column, blank, record - column);
    column = 0;
    slot += record;
    if (++records_in_sector == 3) end_sector();
}

static void convert(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(path);
    ssize_t n;
    while ((n = read(fd, in, sizeof in)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char b = in[i];
            if (b == '\n') {
                end_record();
                continue;
            }
            if (column == record) end_record();
            slot[column++] = to_ebcdic[b];
        }
    }
    if (n < 0) fail(path);
    close(fd);
    if (column > 0) end_record();
    if (records_in_sector > 0) {
        memset(slot, blank, (size_t)(3 - records_in_sector) * record);
        end_sector();
    }
}

int main(int argc, char** argv) {
    int syncs = 1; /* 1: the run's, 2: two, 0: none */
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--two-syncs") == 0) syncs = 2, ++first;
    else if (argc > 1 && strcmp(argv[1], "--no-syncs") == 0) syncs = 0, ++first;
    if (argc - first < 2) {
        fputs("usage: hostdisk_floor [--two-syncs | --no-syncs] IMAGE "
              "OFFSET:BYTES[,OFFSET:BYTES...][/...] [SOURCE...]\n",
              stderr);
        return 2;
    }
    const char* groups = argv[first + 1];
    size_t capacity = 1;
    for (const char* p = groups; *p != '\0'; ++p) capacity += *p == ',' || *p == '/';
    stretches = calloc(capacity, sizeof *stretches);
    if (stretches == NULL) fail("calloc");
    size_t last_group_start = 0;
    for (char* p = (char*)groups; *p != '\0';) {
        struct stretch* s = &stretches[stretch_count++];
        s->offset = strtoul(p, &p, 10);
        if (*p++ != ':') {
            fputs("hostdisk_floor: a stretch is OFFSET:BYTES\n", stderr);
            return 2;
        }
        s->bytes = strtoul(p, &p, 10);
        s->sync_after = *p != ',';
        if (*p == '/') last_group_start = stretch_count;
        if (*p != '\0') ++p;
    }
    for (size_t k = 0; k < stretch_count; ++k) {
        if (syncs == 0) stretches[k].sync_after = 0;
        if (syncs == 2)
            stretches[k].sync_after = k + 1 == stretch_count ||
                                      (k + 1 == last_group_start && last_group_start > 0);
    }

    image = open(argv[first], O_RDWR | O_CLOEXEC);
    if (image < 0) fail(argv[first]);
    slot = out;
    for (int i = first + 2; i < argc; ++i) convert(argv[i]);
    put(out, used);
    memset(out, blank, sizeof out);
    for (skip_empty(); current < stretch_count; skip_empty()) {
        unsigned long left = stretches[current].bytes - done_in_current;
        put(out, left < sizeof out ? left : sizeof out);
    }
    return close(image) == 0 ? 0 : 1;
}
