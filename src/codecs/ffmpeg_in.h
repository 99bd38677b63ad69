// TFFmpegIn: the source of every format libavformat reads that has no reader of its own (AAC and ALAC in
// MP4, AIFF, WavPack, Monkey's Audio, WMA, ...): the first audio stream of a file or a caller's stream,
// decoded into 16-bit interleaved PCM in WAV channel order with its speaker positions, wider and float
// samples reduced with dither; seekable for sample ranges.
#pragma once

#include "codecs/codec_file_in.h"
#include "codecs/ffmpeg_decoder.h"
#include "pipeline/sample_reduction.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TFFmpegIn : public TCodecFileIn {
public:
    explicit TFFmpegIn(TComponent* AOwner);
    ~TFFmpegIn() override;

    // Packets of the current or last run left out as damaged; their audio is missing from the run.
    int32_t DamagedPackets() const noexcept { return FDamagedPackets.load(); }
    // The threads a codec that decodes frame by frame (ALAC, WavPack, ...) may use, from the next run on: by
    // default one per processor; several sources at once share the processors.
    int32_t DecodeThreads() const noexcept { return FDecodeThreads; }
    void SetDecodeThreads(int32_t Value) { FDecodeThreads = std::max(Value, 1); }

protected:
    void CheckLibraries() override;
    std::string StartDecoder() override;
    void StopDecoder() override;
    bool SeekDecoder(int64_t Frame) override;
    void ForgetParameters() override;
    // The size is the length the container states; a stream that decodes to more grows it (unless the
    // length is binding, as an MP4 edit list's), and one that ends early shrinks it to what it gave, unless
    // so much is missing that the file is cut short, which raises.
    void FillBuffer() override;

private:
    // The frame's samples from FSkipFrames on, as 16-bit interleaved PCM into the read buffer; their bytes.
    size_t TakeFrame(const AVFrame& Frame);
    // At the end of the data: raises when it ended well before the stated length, else settles the size.
    void FinishRun(int64_t Position);
    // A range of samples, or a length the container makes binding, ends the data at the size.
    bool CutAtSize() const noexcept {
        return StartSample() != 0 || EndSample() != -1 || (FDecoder && FDecoder->LengthBinding());
    }

    std::unique_ptr<TFFmpegDecoder> FDecoder;
    std::vector<uint8_t> FReadBuffer;
    // Frames still to drop on the way to a sought position.
    int64_t FSkipFrames = 0;
    // The most frames one packet gave: what a container's rounded length may miss.
    int32_t FLargestFrame = 0;
    TSampleReduction FReduction;
    std::atomic<int32_t> FDamagedPackets{0};
    int32_t FDecodeThreads = std::max(static_cast<int32_t>(std::thread::hardware_concurrency()), 1);
};
