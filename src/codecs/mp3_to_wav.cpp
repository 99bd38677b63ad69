#include "codecs/mp3_to_wav.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/mad_library.h"
#include "fileinfo/mpeg_frame_sync.h"
#include "fileinfo/mpeg_vbr_header.h"
#include "platform/byte_fields.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

void PutSample(uint8_t*& Out, mad_fixed_t Sample) {
    const auto value = static_cast<uint16_t>(MadFixedToSample(Sample));
    Out[0] = static_cast<uint8_t>(value);
    Out[1] = static_cast<uint8_t>(value >> 8);
    Out += 2;
}

// Junk in front of the first frame (a damaged tag, another file's tail) is passed over up to this much, as
// players do; libmad alone would take a false sync in it for the first frame and its rate.
constexpr int64_t JunkSearchBytes = int64_t{1} << 20;

// The size of an ID3v2 tag at the start of the data, 0 when there is none or it claims more than the data.
int64_t LeadingTagBytes(const uint8_t* Data, int64_t Size) {
    if (Size < 10 || std::memcmp(Data, "ID3", 3) != 0)
        return 0;
    const int64_t size = (int64_t{Data[6] & 0x7F} << 21) + (int64_t{Data[7] & 0x7F} << 14) +
                         (int64_t{Data[8] & 0x7F} << 7) + (Data[9] & 0x7F) + 10 +
                         ((Data[5] & 0x10) != 0 ? 10 : 0);
    return size > Size ? 0 : size;
}

// The input is read in pieces this large behind what libmad has left of the one before; a piece holds the
// junk search and the frames that confirm the stream behind it.
constexpr int64_t InputPiece = JunkSearchBytes + (int64_t{64} << 10);

// The most memory an estimate may set aside before any audio is decoded: the first frame alone decides the
// estimate, and a damaged or mixed file's first frame can claim many times what the file will give.
constexpr int32_t PresizeLimit = 64 << 20;

} // namespace

int64_t EstimateWavDataSize(int32_t Bitrate, int32_t SampleRate, int32_t Channels, int64_t InputSize) {
    const int64_t product = int64_t{Bitrate} * 144;
    if (product <= 0 || SampleRate <= 0 || Channels <= 0 || InputSize <= 0)
        return 0;
    const double frameBytes = std::ceil(static_cast<double>(product) / SampleRate);
    const int64_t samples = RoundHalfEven(static_cast<double>(InputSize) / frameBytes * 1152.0);
    return samples <= 0 ? 0 : samples * Channels * 2;
}

TMADThread::TMADThread(TMP3ToWav* AOwner, TStream* AOutput, TStream* AInput)
    : Owner(AOwner), InputStream(AInput), OutputStream(AOutput) {}

TMADThread::~TMADThread() {
    if (!Finished())
        Terminate();
    WaitFor();
}

void TMADThread::Execute() {
    // Nothing is reported for an error: the streams are released, the decode counts as ended, and the
    // error's message is kept for the owner to ask.
    const auto release = [this] {
        InputBuffer.reset();
        try {
            CloseStreams();
        } catch (...) {
        }
    };
    try {
        Decode();
        InputBuffer.reset();
        CloseStreams();
        if (OnDone)
            OnDone(Owner, FSuccess);
    } catch (const std::exception& E) {
        FErrorText = E.what();
        release();
    } catch (...) {
        release();
    }
}

void TMADThread::Decode() {
    InputSize = InputStream->Size();
    if (InputSize < 0)
        throw EReadError("Stream read error");
    InputBuffer = std::make_unique_for_overwrite<unsigned char[]>(InputPiece + MAD_BUFFER_GUARD);
    FindStreamStart();
    MAD::mad_decoder_init(&Decoder, this, InputCallback, HeaderCallback, nullptr, OutputCallback,
                          ErrorCallback, nullptr);
    MAD::mad_decoder_run(&Decoder, MAD_DECODER_MODE_SYNC);
    MAD::mad_decoder_finish(&Decoder);
    if (CallbackError)
        std::rethrow_exception(CallbackError);
    if (FRateChange)
        BytesWritten += FRateChange->Flush(*OutputStream);
    CompleteHeader();
}

void TMADThread::FindStreamStart() {
    InputStream->SetPosition(0);
    const auto head = static_cast<int32_t>(std::min<int64_t>(InputSize, 10));
    InputStream->ReadBuffer(InputBuffer.get(), head);
    const int64_t tag = LeadingTagBytes(InputBuffer.get(), InputSize < 10 ? head : InputSize);
    const auto window = static_cast<int32_t>(std::min(InputSize - tag, InputPiece));
    InputStream->SetPosition(tag);
    InputStream->ReadBuffer(InputBuffer.get(), window);
    const TMpegStreamStart start =
        FindMpegStream(InputBuffer.get(), window, 0, JunkSearchBytes, tag + window == InputSize);
    // Without a stream that frames follow, libmad looks for what it can decode in the whole data.
    StreamStart = start.Offset >= 0 ? tag + start.Offset : 0;
    if (start.Offset >= 0) {
        // An encoder's header frame decodes as a frame of silence: the stream starts behind it, and its LAME
        // tag says how much of the decoded stream is the encoder's delay and padding.
        const TMpegVbrHeader vbr =
            ReadMpegVbrHeader(InputBuffer.get() + start.Offset, window - start.Offset, start.Header);
        if (vbr.Present) {
            StreamStart += start.Header.Length;
            FramesToSkip = vbr.TrimStart();
            FramesToCut = vbr.TrimEnd();
            ExactFrames = vbr.ExactSamples(start.Header);
        }
    }
    ReadOffset = StreamStart;
    InputStream->SetPosition(StreamStart);
}

bool TMADThread::FeedInput(mad_stream& Stream) {
    if (InputFed)
        return false;
    // The bytes libmad has not used yet (a frame cut by the end of the piece) come first.
    int64_t kept = 0;
    if (Stream.next_frame != nullptr) {
        kept = Stream.bufend - Stream.next_frame;
        std::memmove(InputBuffer.get(), Stream.next_frame, static_cast<size_t>(kept));
    }
    const int64_t count = std::min(InputSize - ReadOffset, InputPiece - kept);
    InputStream->ReadBuffer(InputBuffer.get() + kept, static_cast<int32_t>(count));
    BufferOffset = ReadOffset - kept;
    ReadOffset += count;
    int64_t length = kept + count;
    if (ReadOffset == InputSize) {
        std::memset(InputBuffer.get() + length, 0, MAD_BUFFER_GUARD);
        length += MAD_BUFFER_GUARD;
        InputFed = true;
    }
    MAD::mad_stream_buffer(&Stream, InputBuffer.get(), static_cast<unsigned long>(length));
    return true;
}

mad_flow TMADThread::InputCallback(void* Data, mad_stream* Stream) {
    auto* self = static_cast<TMADThread*>(Data);
    // No exception may cross libmad's C frames: keep it for Decode, which raises it again.
    try {
        if (!self->FeedInput(*Stream))
            return MAD_FLOW_STOP;
    } catch (...) {
        self->CallbackError = std::current_exception();
        return MAD_FLOW_BREAK;
    }
    return self->Continue();
}

mad_flow TMADThread::HeaderCallback(void* Data, const mad_header*) {
    // A header frame further on (files joined end to end) holds no audio either.
    const mad_stream& stream = static_cast<TMADThread*>(Data)->Decoder.sync->stream;
    return IsMpegHeaderFrame(stream.this_frame, stream.bufend - stream.this_frame) ? MAD_FLOW_IGNORE
                                                                                   : MAD_FLOW_CONTINUE;
}

mad_flow TMADThread::OutputCallback(void* Data, const mad_header* Header, mad_pcm* Pcm) {
    auto* self = static_cast<TMADThread*>(Data);
    // No exception may cross libmad's C frames: keep it for Decode, which raises it again.
    try {
        if (!self->HeaderWritten)
            self->WriteHeader(*Header, *Pcm);
        self->WriteFrame(*Pcm);
        self->ReportProgress();
    } catch (...) {
        self->CallbackError = std::current_exception();
        return MAD_FLOW_BREAK;
    }
    return self->Continue();
}

mad_flow TMADThread::ErrorCallback(void* Data, mad_stream* Stream, mad_frame*) {
    // Damaged frames are skipped and counted; junk between frames and a trailing tag only lose the sync.
    if ((Stream->error & 0xFF00) == 0x0200)
        static_cast<TMADThread*>(Data)->FDamagedFrames.fetch_add(1, std::memory_order_relaxed);
    return MAD_FLOW_CONTINUE;
}

void TMADThread::WriteHeader(const mad_header& Header, const mad_pcm& Pcm) {
    SampleRate = static_cast<int32_t>(Pcm.samplerate);
    Channels = Pcm.channels;
    Bitrate = static_cast<int32_t>(Header.bitrate);
    EstimatedDataSize = ExactFrames >= 0 ? ExactFrames * Channels * 2
                                         : EstimateWavDataSize(Bitrate, SampleRate, Channels, InputSize);
    FSuccess = true;

    WavHeader.emplace(TWaveFormatFields::Pcm(Channels, SampleRate, 16));

    // A memory stream gets its whole size once, so it does not grow in steps while the frames arrive; beyond
    // the limit it grows as the data comes.
    if (auto* memory = dynamic_cast<TMemoryStream*>(OutputStream)) {
        memory->SetSize(std::min<int64_t>(EstimatedDataSize, PresizeLimit) + WavHeaderSize);
        memory->SetPosition(0);
    }
    HeaderPosition = OutputStream->Position();
    WavHeader->Write(*OutputStream, EstimatedDataSize, 0);
    // An estimate past the 32-bit sizes keeps room for RF64's "ds64" in the header.
    BytesWritten = WavHeader->HeaderSize();
    HeaderWritten = true;
}

void TMADThread::WriteFrame(const mad_pcm& Pcm) {
    const int32_t length = std::min<int32_t>(Pcm.length, 1152);
    // The encoder's delay and the decoder's own are not part of the stream.
    const auto skipped = static_cast<int32_t>(std::min<int64_t>(FramesToSkip, length));
    FramesToSkip -= skipped;
    const mad_fixed_t* left = Pcm.samples[0];
    const mad_fixed_t* right = Pcm.channels == 2 ? Pcm.samples[1] : left;
    uint8_t* out = FrameBuffer.data();
    // Every frame takes the header's layout, as a stream whose channel mode changes on the way (joined
    // files) plays: mono frames go to both channels, stereo frames are mixed to their mean.
    if (Channels == 2) {
        for (int32_t i = skipped; i < length; ++i) {
            PutSample(out, left[i]);
            PutSample(out, right[i]);
        }
    } else if (Pcm.channels == 2) {
        for (int32_t i = skipped; i < length; ++i) {
            const int32_t mean = (MadFixedToSample(left[i]) + MadFixedToSample(right[i])) / 2;
            PutSample16(out, static_cast<int16_t>(mean));
            out += 2;
        }
    } else {
        for (int32_t i = skipped; i < length; ++i)
            PutSample(out, left[i]);
    }
    const auto bytes = static_cast<int32_t>(out - FrameBuffer.data());
    // Frames of another rate (joined files) would play at the wrong speed in a file of the first rate.
    const auto rate = static_cast<int32_t>(Pcm.samplerate);
    if (rate != SampleRate) {
        if (!FRateChange)
            FRateChange = std::make_unique<TRateChange>(SampleRate, Channels);
        BytesWritten += FRateChange->Add(FrameBuffer.data(), bytes, rate, *OutputStream);
        return;
    }
    if (FRateChange)
        BytesWritten += FRateChange->Flush(*OutputStream);
    OutputStream->WriteBuffer(FrameBuffer.data(), bytes);
    BytesWritten += bytes;
}

void TMADThread::ReportProgress() {
    double percent;
    if (EstimatedDataSize != 0) {
        percent = static_cast<double>(BytesWritten) / EstimatedDataSize * 100.0;
    } else {
        const int64_t consumed = BufferOffset + (Decoder.sync->stream.next_frame - InputBuffer.get());
        percent = static_cast<double>(consumed) / static_cast<double>(InputSize) * 100.0;
    }
    const auto rounded = static_cast<int32_t>(RoundHalfEven(percent));
    if (rounded != FProgress.load(std::memory_order_relaxed)) {
        FProgress.store(rounded, std::memory_order_relaxed);
        if (OnProgress)
            OnProgress(Owner);
    }
}

void TMADThread::CompleteHeader() {
    if (!HeaderWritten)
        return;
    // The encoder's padding ends a stream decoded to its end; a stream cut short loses no more than it holds.
    const int64_t frameBytes = 2 * int64_t{Channels};
    const int64_t decoded = BytesWritten - WavHeader->HeaderSize();
    const int64_t cut = Terminated() ? 0 : FramesToCut * frameBytes;
    const int64_t data = std::max<int64_t>(decoded - cut, 0);
    WavHeader->Patch(*OutputStream, data, data / frameBytes);
    const int64_t end = OutputStream->Position();
    // The estimate may have been larger than what was decoded, and the padding was written: the stream ends
    // where the data ends.
    if (OutputStream->Size() > end)
        OutputStream->SetSize(end);
}

TMP3ToWav::TMP3ToWav(TComponent* AOwner) : TComponent(AOwner) {
    CheckMADLibrary();
}

TMP3ToWav::~TMP3ToWav() {
    FThread.reset();
}

void TMP3ToWav::AssignOutputStream(TStream* AStream) {
    FAssignedStream = AStream;
}

void TMP3ToWav::AssignInputStream(TStream* AStream) {
    FAssignedInput = AStream;
}

void TMP3ToWav::StartDecoding() {
    if (FThread) {
        if (!FThread->Finished())
            throw Exception("Component is buisy.");
        FThread.reset();
    }
    if (FAssignedInput == nullptr && FInputFile.empty())
        throw Exception("Neither input stream not file name is assigned.");
    std::unique_ptr<TFileStream> inputFile;
    if (FAssignedInput == nullptr)
        inputFile = std::make_unique<TFileStream>(FInputFile, fmOpenRead | fmShareDenyWrite);
    std::unique_ptr<TFileStream> outputFile;
    TStream* output = FAssignedStream;
    if (output == nullptr) {
        if (FOutputFile.empty())
            throw Exception("Neither output stream not file name is assigned.");
        outputFile = std::make_unique<TFileStream>(FOutputFile, fmCreate);
        output = outputFile.get();
    }
    FInputStream = std::move(inputFile);
    FOutputFileStream = std::move(outputFile);
    FThread = std::make_unique<TMADThread>(this, output, FInputStream ? FInputStream.get() : FAssignedInput);
    FThread->OnProgress = OnProgress;
    FThread->OnDone = OnDone;
    FThread->CloseStreams = [this] { CloseStreams(); };
    FThread->Resume();
}

void TMP3ToWav::StopDecoding() {
    if (FThread)
        FThread->Terminate();
}

bool TMP3ToWav::IsDecoding() const {
    return FThread && !FThread->Finished();
}

int32_t TMP3ToWav::Progress() const {
    return FThread ? FThread->Progress() : 0;
}

int64_t TMP3ToWav::DamagedFrames() const {
    return FThread ? FThread->DamagedFrames() : 0;
}

std::string TMP3ToWav::DecodeError() const {
    return FThread && FThread->Finished() ? FThread->ErrorText() : std::string();
}

void TMP3ToWav::CloseStreams() {
    FInputStream.reset();
    FOutputFileStream.reset();
}
