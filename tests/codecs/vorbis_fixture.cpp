/*
 * Implements the helpers that the codec tests share: they run encoders and decoders over memory
 * streams and take the results apart. Encoded bytes come from a full run into a stream and go on
 * to a page walker that reads the Ogg headers directly, or to libvorbisfile through callbacks over
 * the same bytes. That gives the tests a view of a stream that does not depend on the reader under
 * test. Helpers that attach a local stream or handler detach it again before they return.
 */
#include "vorbis_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "support/pipeline_doubles.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace VorbisTests {

// libvorbisenc loses one block per encoder set up for six channels (vorbis_info_clear does not free it; a
// plain libvorbis program shows the same). The leak checker is told to pass over that library's leaks only,
// and it is kept mapped until the check so that its frames carry its name.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the leak checker's own hook
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisenc.so.2\n";
}

// The handle is not kept, because RTLD_NODELETE holds the library in memory even after other users
// close it.
void VorbisTest::SetUpTestSuite() {
    LoadCodecLibraries();
    dlopen("libvorbisenc.so.2", RTLD_NOW | RTLD_NODELETE);
}

std::vector<uint8_t> EncodeToMemory(TAudioFileOut& Output, TAudioInput& Input) {
    TMemoryStream stream;
    Output.AssignOutputStream(&stream);
    const TRunResult run = RunToEnd(Output, Input);
    // The stream is local, so the writer must let go of it before the return. A failed run is
    // reported, but whatever was written is still returned.
    Output.AssignOutputStream(nullptr);
    EXPECT_TRUE(run.Done) << run.Error;
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

void ExpectStopEndsTheRun(TComponent& Owner, TAudioFileOut& Output, TMemoryStream& Stream) {
    auto* source = new TPatternSource(&Owner, 100000000, 65536);
    Output.AssignOutputStream(&Stream);
    std::atomic<int32_t> done{0};
    Output.OnDone = [&](TComponent*) { ++done; };
    // Set before the start, so that the worker is caught in its first read.
    source->HoldReads = true;
    Output.SetInput(source);
    Output.StartOutput();
    // No early return: OnDone refers to this frame until it is cleared, and it runs on this thread only.
    EXPECT_TRUE(WaitUntil([&] { return source->InRead.load(); })) << "the worker never read";
    // StopOutput has to return while the read is still held, since the hold is lifted only
    // afterwards. Letting go first would allow the worker to run on before the stop.
    Output.StopOutput();
    source->HoldReads = false;
    EXPECT_TRUE(WaitUntil([&] { return done == 1; })) << "the run did not end";
    Output.OnDone = nullptr;
    EXPECT_EQ(Output.OutputStatus(), osIdle);
    EXPECT_EQ(source->Ends, 1);
}

// After the return the name is right but the library is still missing; the caller has to load it
// again.
void LoadAsMissing(std::string& FileName, void (*Load)()) {
    const std::string real = FileName;
    FileName = "libqpx-no-such-library.so.0";
    Load();
    FileName = real;
}

std::vector<int16_t> DecodeAll(TVorbisIn& Reader, int32_t Ask) {
    std::vector<uint8_t> buffer(static_cast<size_t>(Ask));
    std::vector<int16_t> samples;
    Reader.BeginReading();
    for (int32_t n; (n = Reader.ReadData(buffer.data(), Ask)) > 0;) {
        EXPECT_EQ(n % 2, 0);
        // Samples are put together low byte first, so FF FF becomes 65535 and then -1. The bound i
        // + 1 < n keeps an odd count from pairing its last byte with a stale one.
        for (int32_t i = 0; i + 1 < n; i += 2)
            samples.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
    Reader.EndReading();
    return samples;
}

std::unique_ptr<TMemoryStream> MemoryStreamOf(const std::vector<uint8_t>& Bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    if (!Bytes.empty())
        stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Writing leaves the position at the end, where a reader would find nothing.
    stream->SetPosition(0);
    return stream;
}

namespace {

uint32_t Le32(const uint8_t* P) {
    // The top byte is widened to unsigned first: from 0x80 upwards, shifting it by 24 would not
    // fit an int.
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24;
}

struct TMemorySource {
    const std::vector<uint8_t>& Bytes;
    size_t Position = 0;
};

// Follows fread: it returns whole items, and 0 at the end of the data. Position never exceeds the
// size, which MemorySeek guards, so the subtraction cannot wrap.
size_t MemoryRead(void* Destination, size_t Size, size_t Count, void* Source) {
    auto* source = static_cast<TMemorySource*>(Source);
    const size_t n = std::min(Size * Count, source->Bytes.size() - source->Position);
    std::memcpy(Destination, source->Bytes.data() + source->Position, n);
    source->Position += n;
    return n / Size;
}

// The end itself is a valid target, as libvorbisfile seeks there to learn the length. A target
// outside the data returns -1 and leaves the position alone.
int MemorySeek(void* Source, ogg_int64_t Offset, int Origin) {
    auto* source = static_cast<TMemorySource*>(Source);
    const int64_t base = Origin == SEEK_SET   ? 0
                         : Origin == SEEK_CUR ? static_cast<int64_t>(source->Position)
                                              : static_cast<int64_t>(source->Bytes.size());
    const int64_t target = base + Offset;
    if (target < 0 || target > static_cast<int64_t>(source->Bytes.size()))
        return -1;
    source->Position = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* Source) {
    return static_cast<long>(static_cast<TMemorySource*>(Source)->Position);
}

} // namespace

// From must be the start of a page. The checksum is not looked at, so pages with altered content
// are listed as well.
std::vector<TOggPage> OggPages(const std::vector<uint8_t>& Bytes, size_t From) {
    std::vector<TOggPage> pages;
    size_t offset = From;
    while (offset < Bytes.size()) {
        const uint8_t* p = Bytes.data() + offset;
        if (Bytes.size() - offset < 27 || std::memcmp(p, "OggS", 4) != 0) {
            ADD_FAILURE() << "no page at offset " << offset;
            break;
        }
        const size_t segments = p[26];
        size_t body = 0;
        // The segment table after the 27 fixed bytes holds the body's length in parts: two entries
        // of 255 and 45 give a body of 300 and a page of 27 + 2 + 300 = 329 bytes.
        for (size_t i = 0; i < segments; ++i)
            body += p[27 + i];
        TOggPage page{
            p[5],         static_cast<int64_t>(Le32(p + 6) | static_cast<uint64_t>(Le32(p + 10)) << 32),
            Le32(p + 14), Le32(p + 18),
            offset,       27 + segments + body};
        pages.push_back(page);
        offset += page.Length;
    }
    // A page whose body runs past the data pushes offset beyond the size, which ends the loop and
    // fails here.
    EXPECT_EQ(offset, Bytes.size()) << "the last page is cut";
    return pages;
}

TStreamInfo StreamInfo(const std::vector<uint8_t>& Bytes) {
    TStreamInfo info;
    TMemorySource source{Bytes};
    OggVorbis_File file;
    // There is no close callback, because the source is a local object with nothing to close.
    const ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (VorbisFile::ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) {
        ADD_FAILURE() << "libvorbisfile refuses the stream";
        return info;
    }
    const vorbis_info* vi = VorbisFile::ov_info(&file, -1);
    info.Channels = vi->channels;
    info.Rate = static_cast<int32_t>(vi->rate);
    info.BitrateUpper = vi->bitrate_upper;
    info.BitrateNominal = vi->bitrate_nominal;
    info.BitrateLower = vi->bitrate_lower;
    const vorbis_comment* comment = VorbisFile::ov_comment(&file, -1);
    for (int i = 0; i < comment->comments; ++i)
        info.Comments.emplace_back(comment->user_comments[i],
                                   static_cast<size_t>(comment->comment_lengths[i]));
    // Frees the comments and the info, so everything needed has been copied by now.
    VorbisFile::ov_clear(&file);
    return info;
}

double Correlation(const std::vector<int16_t>& A, const std::vector<int16_t>& B) {
    const size_t n = std::min(A.size(), B.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(A[i]) * B[i];
        aa += static_cast<double>(A[i]) * A[i];
        bb += static_cast<double>(B[i]) * B[i];
    }
    // Silence or empty input gives 0 instead of a division by zero. Loudness cancels out, but
    // nothing is shifted into line, so a delay lowers the result.
    return aa == 0 || bb == 0 ? 0 : ab / std::sqrt(aa * bb);
}

} // namespace VorbisTests
