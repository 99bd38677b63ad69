#include "fileinfo/mp3_stream_info.h"

#include "fileinfo/leading_tag.h"
#include "fileinfo/mpeg_frame_sync.h"
#include "fileinfo/mpeg_vbr_header.h"
#include "platform/byte_fields.h"
#include "platform/numbers.h"
#include "platform/streams.h"

#include <taglib/apefooter.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The first frame is looked for in this much of the file after the leading tag: room for the largest
// frame, the next frame's header and some junk in front of them.
constexpr int32_t StreamStartBytes = 8192;
// A stream behind junk (a damaged tag, another file's tail) is still found within its first megabyte, as
// players find it.
constexpr int32_t JunkSearchBytes = (1 << 20) + StreamStartBytes;
constexpr int32_t ID3v1Bytes = 128;
constexpr int32_t APEFooterBytes = 32;

TagLib::ByteVector Bytes(const uint8_t* Data, int32_t Count) {
    return TagLib::ByteVector(reinterpret_cast<const char*>(Data), static_cast<unsigned int>(Count));
}

// Where the audio ends: before an ID3v1 tag and an APE tag in front of it.
int64_t AudioEnd(TStream& File, int64_t FileSize) {
    std::array<uint8_t, APEFooterBytes + ID3v1Bytes> tail{};
    const int64_t start = std::max<int64_t>(FileSize - static_cast<int64_t>(tail.size()), 0);
    File.Seek(start, TSeekOrigin::soBeginning);
    const int32_t length = File.Read(tail.data(), static_cast<int32_t>(FileSize - start));
    int64_t end = FileSize;
    int32_t footer = length - APEFooterBytes;
    if (length >= ID3v1Bytes && HasBytes(&tail[static_cast<size_t>(length - ID3v1Bytes)], "TAG", 3)) {
        end -= ID3v1Bytes;
        footer -= ID3v1Bytes;
    }
    if (footer >= 0 && HasBytes(&tail[static_cast<size_t>(footer)], "APETAGEX", 8))
        end -=
            TagLib::APE::Footer(Bytes(&tail[static_cast<size_t>(footer)], APEFooterBytes)).completeTagSize();
    return end;
}

} // namespace

bool TMP3StreamInfo::ReadFileInfo(const std::string& FileName) {
    *this = TMP3StreamInfo();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    const int64_t streamStart = LeadingTagSize(file, fileSize);

    // The first frame is looked for in the first few kilobytes, and only when they hold none, in the first
    // megabyte; junk in front of it is passed over.
    std::vector<uint8_t> start;
    int32_t startLength = 0;
    TMpegStreamStart found;
    for (const int32_t window : {StreamStartBytes, JunkSearchBytes}) {
        start.assign(static_cast<size_t>(window), 0);
        file.Seek(streamStart, TSeekOrigin::soBeginning);
        startLength = std::max(file.Read(start.data(), window), 0);
        const bool wholeStream = startLength < window;
        found = FindMpegStream(start.data(), startLength, 0, startLength, wholeStream);
        if (found.Offset >= 0 || wholeStream)
            break;
    }
    if (found.Offset < 0) {
        FRefusalReason = "no MPEG audio frames in the first megabyte";
        return false;
    }
    const TMpegFrameHeader& header = found.Header;
    const auto first = static_cast<int32_t>(found.Offset);
    const int32_t bitrate = MpegFrameBitrate(header);
    const int32_t samplesPerFrame = SamplesPerMpegFrame(header);

    const TMpegVbrHeader vbrHeader =
        ReadMpegVbrHeader(&start[static_cast<size_t>(first)], startLength - first, header);
    const int64_t afterHeaderFrame = streamStart + first + header.Length;
    if (vbrHeader.Present && (vbrHeader.Frames == 0 || afterHeaderFrame >= AudioEnd(file, fileSize))) {
        FRefusalReason = "no audio frames, only the header frame of an encoder";
        return false;
    }
    if (vbrHeader.Present && vbrHeader.Frames > 0) {
        // The exact length where the LAME tag gives the encoder's delay and padding, as it decodes.
        const int64_t exact = vbrHeader.ExactSamples(header);
        const int64_t samples = exact >= 0 ? exact : vbrHeader.Frames * samplesPerFrame;
        FPlayTime = static_cast<double>(samples) / header.SampleRate;
        // The byte total counts the header's own frame, which holds no audio; an "Info" header marks a
        // constant-bitrate stream, whose rate is the frames' own.
        const int64_t audioBytes = vbrHeader.Bytes - header.Length;
        const double frameSeconds =
            static_cast<double>(vbrHeader.Frames) * samplesPerFrame / header.SampleRate;
        FBitRate = vbrHeader.ConstantRate || audioBytes <= 0
                       ? bitrate
                       : static_cast<int32_t>(RoundHalfEven(audioBytes * 8.0 / frameSeconds / 1000));
    } else {
        // Constant bitrate: the stream's bytes at the first frame's rate, without a header frame's.
        const int64_t streamBytes =
            AudioEnd(file, fileSize) - (vbrHeader.Present ? afterHeaderFrame : streamStart + first);
        FPlayTime = streamBytes > 0 ? streamBytes * 8.0 / (bitrate * 1000.0) : 0;
        FBitRate = bitrate;
    }
    FSampleRate = header.SampleRate;
    FIsMono = header.Mono;
    return true;
}

int32_t TMP3StreamInfo::PlayLength() const {
    return static_cast<int32_t>(RoundHalfEven(FPlayTime));
}
