/*
 * Turns the ten bytes at the stream's start into the count of bytes a reader must skip, giving 0
 * when they don't begin with "ID3".
 */
#include "fileinfo/leading_tag.h"

#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <array>

int32_t LeadingTagSize(TStream& File, int64_t FileSize) {
    std::array<uint8_t, 10> header{};
    File.Seek(0, TSeekOrigin::soBeginning);
    File.Read(header.data(), header.size());
    if (!HasBytes(header.data(), "ID3", 3))
        return 0;
    // Synch-safe size: seven bits per byte, the header's 10 bytes not included.
    int64_t size =
        (int64_t{header[6]} << 21) + (int64_t{header[7]} << 14) + (int64_t{header[8]} << 7) + header[9] + 10;
    // Size bytes 0, 0, 2, 1 give 257 + 10 = 267, and 277 with a footer.
    if ((header[5] & 0x10) != 0)
        size += 10;
    return size > FileSize ? 0 : static_cast<int32_t>(size);
}
