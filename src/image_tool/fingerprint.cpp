// SPDX-License-Identifier: MIT
#include "image_tool/fingerprint.h"

#include <nettle/sha2.h>

#include <vector>

#include "base/diskette_geometry.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/disk_error.h"

std::string sha256_hex(std::span<const std::span<const std::uint8_t>> pieces) {
    sha256_ctx context;
    sha256_init(&context);
    // The hash runs on across the pieces, so where they are cut does not change the result: "ab"
    // then "c" gives the digest of "abc".
    for (std::span<const std::uint8_t> piece : pieces)
        sha256_update(&context, piece.size(), piece.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        // High half first, so 0x0A becomes "0a" and each byte keeps two digits.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> label_area_fingerprint(const diskette& d) {
    // Cylinder 0 head 0 (26 sectors of 128 bytes), then head 1 as the type records it (26 of
    // 256 on a 2D, 26 of 128 on a Diskette 2; a Diskette 1 has no head 1).
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> sector(static_cast<std::size_t>(largest_data_track.sector_size));
    for (int head = 0; head < d.type->heads; ++head) {
        const track_geometry& track = head == 0 ? index_head_0_track : d.type->index_head_1;
        for (int r = 1; r <= track.sectors_per_track; ++r) {
            disk_address position = address_at(d.of_run->geometry, cchss_of(0, head, r));
            // A single status that is not accepted gives up the whole fingerprint, as a digest of
            // part of the area would pass for that of another diskette.
            if (!disk_status_accepted(read_sector_status(d.of_run->drives, d.of_run->geometry,
                                                         d.drive, position, sector.data())))
                return std::nullopt;
            // The buffer is reused for both heads, so only this track's sector length is taken
            // from it. A 2D comes to 26 * 128 + 26 * 256 = 9984 bytes.
            bytes.insert(bytes.end(), sector.begin(), sector.begin() + track.sector_size);
        }
    }
    std::span<const std::uint8_t> whole(bytes);
    return sha256_hex({&whole, 1});
}
