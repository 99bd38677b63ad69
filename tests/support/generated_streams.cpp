/*
 * Serves very long streams out of small buffers and cuts the bytes that can be looped from an MP3
 * image. TRepeatedStream maps its position to the head, the block or the tail for every copy,
 * while TDiscardingStream stores its first bytes and only counts the rest. Both keep a position
 * that Seek sets through SeekTarget. The MP3 functions share the list from LayerThreeFrames, so
 * they agree on what counts as a frame.
 */
#include "support/generated_streams.h"

#include "fileinfo/mpeg_frame_sync.h"
#include "platform/exceptions.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

namespace {

// The result is held at 0 but not at Size: with Size 100, -120 from the end gives 0 and +20 gives
// 120, a position past the end.
int64_t SeekTarget(int64_t Position, int64_t Size, int64_t Offset, TSeekOrigin Origin) {
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? Position
                                                            : Size;
    return std::max<int64_t>(base + Offset, 0);
}

struct TFrameAt {
    size_t Offset;
    TMpegFrameHeader Header;
};

// The layer III frames one after another from the start of Mp3.
std::vector<TFrameAt> LayerThreeFrames(const std::vector<uint8_t>& Mp3) {
    std::vector<TFrameAt> frames;
    TMpegFrameHeader header;
    // The walk stops at the first bytes that are not a complete layer III frame and never searches
    // for a later one, so other data at the start gives an empty list. Length > 0 keeps the loop
    // advancing.
    for (size_t at = 0; at + 4 <= Mp3.size() && ReadMpegFrameHeader(Mp3.data() + at, header) &&
                        header.Layer == 3 && header.Length > 0 && at + header.Length <= Mp3.size();
         at += static_cast<size_t>(header.Length))
        frames.push_back({at, header});
    return frames;
}

// main_data_begin, the first bits of the side information: how far the frame's audio reaches back into
// the frames before it.
int32_t MainDataBegin(const uint8_t* Frame, const TMpegFrameHeader& Header) {
    // A cleared low bit in the second byte means that two CRC bytes follow the four-byte header,
    // so the side information starts at 6.
    const uint8_t* side = Frame + 4 + ((Frame[1] & 1) == 0 ? 2 : 0);
    // MPEG 1 uses nine bits here, the other versions eight: the bytes 0x01 0x80 give 3.
    if (Header.Version == 1)
        return (side[0] << 1) | (side[1] >> 7);
    return side[0];
}

} // namespace

// FSize is computed from the members because the parameters have been moved from by then, so FSize
// must stay declared after the three vectors.
TRepeatedStream::TRepeatedStream(std::vector<uint8_t> Head, std::vector<uint8_t> Block, int64_t Repeats,
                                 std::vector<uint8_t> Tail)
    : FHead(std::move(Head)), FBlock(std::move(Block)), FTail(std::move(Tail)),
      FSize(static_cast<int64_t>(FHead.size()) + static_cast<int64_t>(FBlock.size()) * Repeats +
            static_cast<int64_t>(FTail.size())) {}

int32_t TRepeatedStream::Read(void* Buffer, int32_t Count) {
    auto* out = static_cast<uint8_t*>(Buffer);
    int32_t done = 0;
    const auto head = static_cast<int64_t>(FHead.size());
    const int64_t tailStart = FSize - static_cast<int64_t>(FTail.size());
    while (done < Count && FPosition < FSize) {
        const uint8_t* from;
        int64_t left;
        if (FPosition < head) {
            from = FHead.data() + FPosition;
            left = head - FPosition;
        } else if (FPosition < tailStart) {
            // With a head of 10, a block of 4 repeated three times and a tail of 5, position 17 is
            // byte 3 of the second repetition, and one byte is copied before the loop goes on. An
            // empty block leaves no position for this branch, so the modulo never divides by zero.
            const int64_t inBlock = (FPosition - head) % static_cast<int64_t>(FBlock.size());
            from = FBlock.data() + inBlock;
            left = std::min<int64_t>(static_cast<int64_t>(FBlock.size()) - inBlock, tailStart - FPosition);
        } else {
            from = FTail.data() + (FPosition - tailStart);
            left = FSize - FPosition;
        }
        const auto count = static_cast<int32_t>(std::min<int64_t>(left, Count - done));
        std::memcpy(out + done, from, static_cast<size_t>(count));
        done += count;
        FPosition += count;
    }
    return done;
}

int32_t TRepeatedStream::Write(const void*, int32_t) {
    throw EWriteError("Stream write error");
}

int64_t TRepeatedStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    FPosition = SeekTarget(FPosition, FSize, Offset, Origin);
    return FPosition;
}

void TRepeatedStream::SetSize(int64_t) {
    throw EWriteError("Stream write error");
}

std::vector<uint8_t> SelfContainedMp3Frames(const std::vector<uint8_t>& Mp3) {
    const std::vector<TFrameAt> frames = LayerThreeFrames(Mp3);
    const auto owesNothing = [&](const TFrameAt& Frame) {
        return MainDataBegin(Mp3.data() + Frame.Offset, Frame.Header) == 0;
    };
    const auto first = std::find_if(frames.begin(), frames.end(), owesNothing);
    if (first == frames.end())
        return {};
    // The next such frame is left out, as it would start another repetition: reaches of 0, 200,
    // 300 and 0 give the first three frames.
    const auto next = std::find_if(first + 1, frames.end(), owesNothing);
    const size_t end =
        next != frames.end() ? next->Offset : frames.back().Offset + frames.back().Header.Length;
    return {Mp3.begin() + static_cast<ptrdiff_t>(first->Offset), Mp3.begin() + static_cast<ptrdiff_t>(end)};
}

int64_t Mp3FrameCount(const std::vector<uint8_t>& Frames) {
    return static_cast<int64_t>(LayerThreeFrames(Frames).size());
}

int32_t Mp3SamplesPerFrame(const std::vector<uint8_t>& Frames) {
    const std::vector<TFrameAt> frames = LayerThreeFrames(Frames);
    return frames.empty() ? 0 : SamplesPerMpegFrame(frames.front().Header);
}

int32_t TDiscardingStream::Read(void* Buffer, int32_t Count) {
    const auto count = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, Count));
    auto* out = static_cast<uint8_t*>(Buffer);
    // Zeros go in first and the kept bytes over them, so a read across the end of FKept needs no
    // second case.
    std::memset(out, 0, static_cast<size_t>(count));
    const auto kept = static_cast<int64_t>(FKept.size());
    if (FPosition < kept)
        std::memcpy(out, FKept.data() + FPosition,
                    static_cast<size_t>(std::min<int64_t>(count, kept - FPosition)));
    FPosition += count;
    return count;
}

int32_t TDiscardingStream::Write(const void* Buffer, int32_t Count) {
    const auto kept = static_cast<int64_t>(FKept.size());
    if (FPosition < kept)
        std::memcpy(FKept.data() + FPosition, Buffer,
                    static_cast<size_t>(std::min<int64_t>(Count, kept - FPosition)));
    FPosition += Count;
    // Rewritten bytes count again: 5000 bytes and then a 44-byte patch at 0 give 5044 written but
    // a size of 5000.
    FWritten += Count;
    FSize = std::max(FSize, FPosition);
    return Count;
}

int64_t TDiscardingStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    FPosition = SeekTarget(FPosition, FSize, Offset, Origin);
    return FPosition;
}

int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is a high-water mark, so freeing memory does not lower
    // it.
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}
