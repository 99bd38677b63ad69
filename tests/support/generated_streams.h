// Streams that stand in for hours of audio without storing them: a read-only stream that repeats a block of
// bytes between a head and a tail, the self-contained run of MP3 frames such a block can be made of, and a
// seekable write stream that keeps only its first bytes and counts the rest.
#pragma once

#include "platform/streams.h"

#include <cstdint>
#include <vector>

// Head, then Block Repeats times, then Tail; seekable, never written.
class TRepeatedStream : public TStream {
public:
    TRepeatedStream(std::vector<uint8_t> Head, std::vector<uint8_t> Block, int64_t Repeats,
                    std::vector<uint8_t> Tail = {});

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return FSize; }

private:
    const std::vector<uint8_t> FHead;
    const std::vector<uint8_t> FBlock;
    const std::vector<uint8_t> FTail;
    const int64_t FSize;
    int64_t FPosition = 0;
};

// The frames of an MPEG layer III stream from its first frame that owes nothing to the bit reservoir (an
// encoder's first frame) up to the next such frame or the last frame: repeated, no frame reaches back into
// another repetition, so every frame decodes. Empty when no frame owes nothing.
std::vector<uint8_t> SelfContainedMp3Frames(const std::vector<uint8_t>& Mp3);
// The frames in Frames, and the PCM frames each decodes to.
int64_t Mp3FrameCount(const std::vector<uint8_t>& Frames);
int32_t Mp3SamplesPerFrame(const std::vector<uint8_t>& Frames);

// Keeps the first Kept bytes written (a header and its patches), counts everything and holds nothing else;
// bytes not kept read as zeros. Its size is the furthest byte written or set.
class TDiscardingStream : public TStream {
public:
    explicit TDiscardingStream(int32_t Kept = 4096) : FKept(static_cast<size_t>(Kept), 0) {}

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override { FSize = NewSize; }
    int64_t Size() override { return FSize; }

    const std::vector<uint8_t>& Kept() const { return FKept; }
    int64_t BytesWritten() const { return FWritten; }

private:
    std::vector<uint8_t> FKept;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FWritten = 0;
};

// The most memory this process has held at once, in bytes.
int64_t PeakResidentBytes();

// Hours of audio take ThreadSanitizer many minutes; its run has the short cases of the same hand-offs.
constexpr bool UnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
