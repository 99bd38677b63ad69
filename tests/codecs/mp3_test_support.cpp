/*
 * Makes the test tones, decodes MP3 files to WAV bytes in memory and takes both formats apart for
 * checking. Mp3Frames walks the stream and XingHeader reads the header out of one of its frames;
 * DecodeToMemory supplies the bytes for ParseWav, whose result BestCorrelation compares with a
 * tone from TwoToneFrames. The readers throw no error of their own for bad data: they stop early
 * or return default values, so callers check the count, Valid or Found.
 */
#include "mp3_test_support.h"

#include "codecs/bindings/codec_libraries.h"
#include "support/pcm_bytes.h"
#include "support/pipeline_doubles.h"
#include "support/test_signals.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace MP3Tests {

namespace {

uint16_t LE16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}
// The upper half is widened before the shift; as a plain int, a value of 0x8000 or more would be
// shifted into the sign bit.
uint32_t LE32(const uint8_t* P) {
    return LE16(P) | static_cast<uint32_t>(LE16(P + 2)) << 16;
}
// The numbers in a Xing header are big-endian, unlike those in a WAV header.
uint32_t BE32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) << 24 | static_cast<uint32_t>(P[1]) << 16 |
           static_cast<uint32_t>(P[2]) << 8 | P[3];
}

// Indexed by the four bitrate bits, in kbit/s. Entries 0 and 15 give no usable bitrate, and
// Mp3Frames rejects both before the lookup.
constexpr int32_t Mpeg1Bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
constexpr int32_t Mpeg2Bitrates[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
// MPEG-2 halves these rates and MPEG-2.5 quarters them, so 44100 also stands for 22050 and 11025.
constexpr int32_t Mpeg1Rates[4] = {44100, 48000, 32000, -1};

} // namespace

void MP3CodecTest::SetUp() {
    LoadCodecLibraries();
}

TWavData ParseWav(const std::vector<uint8_t>& Bytes) {
    TWavData wav;
    // Too short for a header: everything stays zero and Valid false.
    if (Bytes.size() < 44)
        return wav;
    const uint8_t* h = Bytes.data();
    // A format chunk of exactly 16 bytes is required because it puts "data" at offset 36. The
    // fields below are read even when this fails, so they mean something only if Valid is true.
    wav.Valid = std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVEfmt ", 8) == 0 &&
                LE32(h + 16) == 16 && std::memcmp(h + 36, "data", 4) == 0;
    wav.RiffSize = LE32(h + 4);
    wav.FormatTag = LE16(h + 20);
    wav.Channels = LE16(h + 22);
    wav.SampleRate = LE32(h + 24);
    wav.ByteRate = LE32(h + 28);
    wav.BlockAlign = LE16(h + 32);
    wav.BitsPerSample = LE16(h + 34);
    wav.DataSize = LE32(h + 40);
    wav.Samples = PcmSamples({Bytes.begin() + 44, Bytes.end()});
    return wav;
}

std::vector<TMp3Frame> Mp3Frames(const std::vector<uint8_t>& Bytes, size_t Offset) {
    std::vector<TMp3Frame> frames;
    while (Offset + 4 <= Bytes.size()) {
        const uint8_t* p = Bytes.data() + Offset;
        // Needs eleven set sync bits and the layer bits for layer III. The "T" of an ID3v1 tag
        // fails the first test, which ends the walk there.
        if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
            break;
        const int version = (p[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int bitrateIndex = p[2] >> 4;
        const int rateIndex = (p[2] >> 2) & 3;
        // Rejects the reserved version and rate and both unusable bitrates. Bitrate 0 would give
        // an unpadded frame a length of 0, and the loop would never move on.
        if (version == 1 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15)
            break;
        TMp3Frame frame;
        frame.Offset = Offset;
        frame.Bitrate = version == 3 ? Mpeg1Bitrates[bitrateIndex] : Mpeg2Bitrates[bitrateIndex];
        frame.SampleRate = Mpeg1Rates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        frame.ModeBits = p[3] >> 6;
        // The bit is inverted: 0 means that a CRC follows the header.
        frame.Crc = (p[1] & 1) == 0;
        frame.Copyright = (p[3] >> 3) & 1;
        frame.Original = (p[3] >> 2) & 1;
        const int32_t padding = (p[2] >> 1) & 1;
        // At 128 kbit/s and 44100 Hz, 144000 * 128 / 44100 gives 417 bytes, or 418 with padding.
        // Lower versions hold half as many samples in a frame, hence 72000.
        frame.Length =
            static_cast<size_t>((version == 3 ? 144000 : 72000) * frame.Bitrate / frame.SampleRate) +
            static_cast<size_t>(padding);
        // A frame cut off by the end of the data is not counted, so the last frame's end then
        // falls short of the size.
        if (Offset + frame.Length > Bytes.size())
            break;
        frames.push_back(frame);
        Offset += frame.Length;
    }
    return frames;
}

TXingHeader XingHeader(const std::vector<uint8_t>& Bytes, const TMp3Frame& Frame) {
    TXingHeader xing;
    // The header follows the side information, whose length depends on version, mode and CRC.
    for (size_t at = Frame.Offset + 4; at + 16 <= Frame.Offset + std::min<size_t>(Frame.Length, 64); ++at) {
        const uint8_t* p = Bytes.data() + at;
        if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0)
            continue;
        xing.Found = true;
        xing.Id.assign(reinterpret_cast<const char*>(p), 4);
        xing.Flags = BE32(p + 4);
        // Each count is present only if its flag is set: with both, frames are at 8 and bytes at
        // 12; without the first, bytes move up to 8.
        size_t field = 8;
        if (xing.Flags & 1) {
            xing.Frames = BE32(p + field);
            field += 4;
        }
        if (xing.Flags & 2)
            xing.Bytes = BE32(p + field);
        break;
    }
    return xing;
}

TDecodeResult DecodeToMemory(const std::string& Path) {
    TDecodeResult result;
    TMemoryStream stream;
    // Declared after the stream, so the decoder is destroyed first and its output outlives it.
    TMP3ToWav decoder(nullptr);
    std::atomic<bool> done{false};
    std::atomic<bool> success{false};
    decoder.OnDone = [&](TComponent*, bool Success) {
        success = Success;
        done = true;
    };
    decoder.SetInputFile(Path);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    result.DoneCalled = done;
    result.Success = success;
    result.DamagedFrames = decoder.DamagedFrames();
    result.Bytes.assign(stream.Memory(), stream.Memory() + stream.Size());
    return result;
}

std::vector<int16_t> TwoToneFrames(int32_t Frames, int32_t Channels, int32_t SampleRate, double Frequency) {
    std::vector<int16_t> left = SineFrames(Frames, 1, SampleRate, Frequency, 12000);
    // Any count other than 1 gets two channels.
    if (Channels == 1)
        return left;
    // A different pitch and level from the left, so that swapped or mixed channels lower the
    // correlation.
    const std::vector<int16_t> right = SineFrames(Frames, 1, SampleRate, Frequency * 2.5, 9000);
    std::vector<int16_t> samples;
    samples.reserve(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        samples.push_back(left[i]);
        samples.push_back(right[i]);
    }
    return samples;
}

double BestCorrelation(const std::vector<int16_t>& Reference, int32_t ReferenceChannels,
                       int32_t ReferenceChannel, const TWavData& Wav, int32_t WavChannel, int32_t MaxLag) {
    // Leaves out the first 1000 frames, where the codec is still settling. The window of 4096
    // covers about 41 periods of 440 Hz at 44100 Hz.
    const int32_t start = 1000;
    const int32_t window = 4096;
    const auto referenceFrames = static_cast<int32_t>(Reference.size() / ReferenceChannels);
    // The reference needs at least 5096 frames; a shorter one, or a WAV without channels, counts
    // as no match.
    if (referenceFrames < start + window || Wav.Channels == 0)
        return 0;
    double best = -1;
    // Frame 1000 of the reference is compared with frame 1000 + lag of the decode. If not even lag
    // 0 fits into the decode, the result stays -1.
    for (int32_t lag = 0; lag <= MaxLag && start + lag + window <= Wav.Frames(); ++lag) {
        double rd = 0, rr = 0, dd = 0;
        for (int32_t i = start; i < start + window; ++i) {
            const double r = Reference[static_cast<size_t>(i) * ReferenceChannels + ReferenceChannel];
            const double d = Wav.Samples[static_cast<size_t>(i + lag) * Wav.Channels + WavChannel];
            rd += r * d;
            rr += r * r;
            dd += d * d;
        }
        // Silence on either side would divide by zero, so that lag is skipped. Dividing by both
        // energies makes the result independent of loudness.
        if (rr > 0 && dd > 0)
            best = std::max(best, rd / std::sqrt(rr * dd));
    }
    return best;
}

} // namespace MP3Tests
