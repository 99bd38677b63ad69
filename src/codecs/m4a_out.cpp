#include "codecs/m4a_out.h"

#include "codecs/bindings/avformat_library.h"
#include "codecs/bindings/avutil_library.h"
#include "platform/byte_fields.h"

#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr int32_t MaxChannels = 8;
constexpr const char* ChannelsRefusal =
    "The AAC encoder takes 16-bit samples in one to six or eight channels";

std::string ChannelText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " channel" : " channels");
}

// The encoder's own layout of Channels, the input's speakers where the encoder takes them as they are;
// FFmpeg's usual one of Channels where the encoder lists none. False when it takes no layout of Channels.
bool LayoutFor(const AVCodec& Codec, int32_t Channels, uint32_t Mask, AVChannelLayout& Layout) {
    if (Codec.ch_layouts == nullptr) {
        LibAVUtil::av_channel_layout_default(&Layout, Channels);
        return true;
    }
    const AVChannelLayout* found = nullptr;
    for (const AVChannelLayout* layout = Codec.ch_layouts; layout != nullptr && layout->nb_channels != 0;
         ++layout) {
        if (layout->nb_channels != Channels)
            continue;
        if (found == nullptr || (layout->order == AV_CHANNEL_ORDER_NATIVE && layout->u.mask == Mask))
            found = layout;
    }
    return found != nullptr && LibAVUtil::av_channel_layout_copy(&Layout, found) == 0;
}

// The encoder lists its rates from the highest down.
std::string RatesText(const std::vector<int32_t>& Rates) {
    std::string text;
    for (const int32_t rate : Rates)
        text = std::to_string(rate) + (text.empty() ? "" : ", ") + text;
    return text;
}

} // namespace

TM4AOut::TM4AOut(TComponent* AOwner) : TAudioFileOut(AOwner) {}

TM4AOut::~TM4AOut() {
    TerminateWorker();
}

void TM4AOut::SetBitrate(int32_t Value) {
    if (!Busy() && Value >= 32 && Value <= 320)
        FBitrate = Value;
}

TAcceptedInput TM4AOut::AcceptedInput() const {
    TAcceptedInput accepted{{16}, MaxChannels, ChannelsRefusal};
    try {
        CheckFFmpeg();
    } catch (const EAudioException&) {
        return accepted;
    }
    const AVCodec* codec = LibAVCodec::avcodec_find_encoder_by_name("aac");
    for (const int* rate = codec != nullptr ? codec->supported_samplerates : nullptr;
         rate != nullptr && *rate != 0; ++rate)
        accepted.Rates.push_back(*rate);
    accepted.RateRefusal = "The AAC encoder takes " + RatesText(accepted.Rates) + " Hz";
    return accepted;
}

void TM4AOut::CheckSetup() {
    CheckFFmpeg();
    FCodec = LibAVCodec::avcodec_find_encoder_by_name("aac");
    if (FCodec == nullptr)
        throw EAudioException("FFmpeg here has no AAC encoder");
}

void TM4AOut::CheckInput(TAudioInput& Input) {
    const int32_t bits = Input.BitsPerSample();
    const int32_t channels = Input.Channels();
    AVChannelLayout layout{};
    const bool taken = LayoutFor(*FCodec, channels, Input.ChannelMask(), layout);
    LibAVUtil::av_channel_layout_uninit(&layout);
    if (!taken)
        throw EAudioException(std::string(ChannelsRefusal) + "; the input has " + std::to_string(bits) +
                              "-bit samples in " + ChannelText(channels));
}

void TM4AOut::ConfigureRun(TAudioInput& Input) {
    EndOfStream = false;
    FFill = 0;
    FNextPts = 0;
    FChannels = Input.Channels();
    SetUpEncoder(Input);
}

void TM4AOut::UndoStart() {
    ReleaseRun();
}

void TM4AOut::SetUpEncoder(TAudioInput& Input) {
    const int32_t rate = Input.SampleRate();
    FIO = std::make_unique<TFFmpegStreamIO>(*FDestination, TFFmpegStreamIO::ioWrite);
    // "ipod" is libavformat's MP4 muxer for .m4a, with Apple's brand for audio files.
    Check(LibAVFormat::avformat_alloc_output_context2(&FMuxer, nullptr, "ipod", nullptr),
          "make the MP4 file");
    FMuxer->pb = FIO->Context();
    FEncoder = LibAVCodec::avcodec_alloc_context3(FCodec);
    FFrame = LibAVUtil::av_frame_alloc();
    FPacket = LibAVCodec::av_packet_alloc();
    FStream = LibAVFormat::avformat_new_stream(FMuxer, nullptr);
    if (FEncoder == nullptr || FFrame == nullptr || FPacket == nullptr || FStream == nullptr)
        throw EAudioException("The AAC encoder cannot be made: out of memory");
    FEncoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    FEncoder->sample_rate = rate;
    if (!LayoutFor(*FCodec, FChannels, Input.ChannelMask(), FEncoder->ch_layout))
        throw EAudioException("The AAC encoder cannot take the channel layout: out of memory");
    FEncoder->bit_rate = int64_t{FBitrate} * 1000;
    FEncoder->profile = FF_PROFILE_AAC_LOW;
    FEncoder->time_base = AVRational{1, rate};
    if ((FMuxer->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        FEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(LibAVCodec::avcodec_open2(FEncoder, FCodec, nullptr), "start");
    // The codec parameters carry the encoder's delay, which the muxer writes as the edit list.
    Check(LibAVCodec::avcodec_parameters_from_context(FStream->codecpar, FEncoder), "describe the stream");
    FStream->time_base = AVRational{1, rate};
    // The movie's clock at the sample rate makes the edit list exact to the sample, not to the millisecond.
    AVDictionary* options = nullptr;
    LibAVUtil::av_dict_set(&options, "movie_timescale", std::to_string(rate).c_str(), 0);
    const int written = LibAVFormat::avformat_write_header(FMuxer, &options);
    LibAVUtil::av_dict_free(&options);
    Check(written, "write the MP4 header");

    FFrame->nb_samples = FEncoder->frame_size;
    FFrame->format = FEncoder->sample_fmt;
    FFrame->sample_rate = rate;
    Check(LibAVUtil::av_channel_layout_copy(&FFrame->ch_layout, &FEncoder->ch_layout),
          "take the channel layout");
    Check(LibAVUtil::av_frame_get_buffer(FFrame, 0), "make its frame");
}

void TM4AOut::Check(int Result, const char* Doing) {
    if (FIO)
        FIO->RaiseCaught();
    if (Result < 0)
        throw EAudioException(std::string("The AAC encoder could not ") + Doing + ": " +
                              FFmpegErrorText(Result));
}

bool TM4AOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort || EndOfStream)
        return false;
    if (ReadWholeFrames(PcmBlock, 2 * FChannels, [this](int32_t Frames) { EncodeBlock(Frames); }))
        return true;
    // A track without a sample is left out when the file is read, so such a file gets one silent sample.
    if (FNextPts == 0 && FFill == 0) {
        Check(LibAVUtil::av_frame_make_writable(FFrame), "make its frame");
        for (int32_t c = 0; c < FChannels; ++c)
            reinterpret_cast<float*>(FFrame->data[c])[0] = 0.0f;
        FFill = 1;
    }
    // A last frame that is not full, the encoder's delayed packets, then the index of the file.
    if (FFill > 0)
        Encode(FFill);
    Encode(0);
    Check(LibAVFormat::av_write_trailer(FMuxer), "finish the MP4 file");
    LibAVFormat::avio_flush(FMuxer->pb);
    Check(FMuxer->pb->error, "write the MP4 file");
    EndOfStream = true;
    return true;
}

void TM4AOut::EncodeBlock(int32_t Frames) {
    const uint8_t* pcm = PcmBlock.data();
    const int32_t frameSize = FEncoder->frame_size;
    for (int32_t i = 0; i < Frames; ++i) {
        // The encoder may still hold the frame's buffer from the last one.
        if (FFill == 0)
            Check(LibAVUtil::av_frame_make_writable(FFrame), "make its frame");
        for (int32_t c = 0; c < FChannels; ++c, pcm += 2)
            reinterpret_cast<float*>(FFrame->data[c])[FFill] =
                static_cast<float>(GetSample16(pcm)) / 32768.0f;
        if (++FFill == frameSize)
            Encode(FFill);
    }
}

void TM4AOut::Encode(int32_t Samples) {
    if (Samples > 0) {
        FFrame->nb_samples = Samples;
        FFrame->pts = FNextPts;
        FNextPts += Samples;
        Check(LibAVCodec::avcodec_send_frame(FEncoder, FFrame), "encode");
        FFill = 0;
    } else {
        Check(LibAVCodec::avcodec_send_frame(FEncoder, nullptr), "finish the stream");
    }
    for (;;) {
        const int result = LibAVCodec::avcodec_receive_packet(FEncoder, FPacket);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        Check(result, "encode");
        FPacket->stream_index = FStream->index;
        LibAVCodec::av_packet_rescale_ts(FPacket, FEncoder->time_base, FStream->time_base);
        Check(LibAVFormat::av_interleaved_write_frame(FMuxer, FPacket), "write the MP4 file");
    }
}

void TM4AOut::CloseOutput() {
    ReleaseRun();
}

void TM4AOut::ReleaseRun() {
    // The muxer and its I/O go before the destination they write into; after a stop or a failure nothing
    // more is written.
    if (FMuxer != nullptr) {
        LibAVFormat::avformat_free_context(FMuxer);
        FMuxer = nullptr;
        FStream = nullptr;
    }
    FIO.reset();
    // A start that found the libraries missing made none of these.
    if (FEncoder != nullptr)
        LibAVCodec::avcodec_free_context(&FEncoder);
    if (FFrame != nullptr)
        LibAVUtil::av_frame_free(&FFrame);
    if (FPacket != nullptr)
        LibAVCodec::av_packet_free(&FPacket);
    ReleaseDestination();
    // Last, since it may raise: everything of this output is released by then.
    EndInputRun();
}
