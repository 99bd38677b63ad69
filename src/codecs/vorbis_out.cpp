/*
 * Encodes 16-bit PCM into Ogg Vorbis and writes the pages to a stream or file. The destination
 * must be open before ConfigureRun, which sets up libvorbis and at once writes the header pages.
 * Each WriteNextChunk call then passes samples as floats to the encoder and drains the finished
 * packets through the Ogg stream to WritePage. FStage records how far the set-up came and tells
 * ReleaseRun, the shared end of UndoStart and CloseOutput, which library records to clear. The
 * setters do nothing while Busy, so a run keeps its settings.
 */
#include "codecs/vorbis_out.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/vorbis_channel_order.h"
#include "pipeline/channel_layout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Indexed by the ordinal of TVorbisBitRate. The rates rise with the index, which the setters rely
// on when they compare enum values instead of rates; a new entry must keep that order in both
// places.
constexpr std::array<int32_t, 16> BitRates{-1,     45000,  48000,  56000,  64000,  80000,  96000,  112000,
                                           128000, 144000, 160000, 192000, 224000, 256000, 320000, 499000};

// Reads a little-endian sample and scales it to the range libvorbis expects: bytes 00 80 give
// -32768 and so -1.0, bytes FF 7F give 32767 and so just under 1.0.
inline float SampleAt(const uint8_t* Bytes) {
    return static_cast<float>(static_cast<int16_t>(Bytes[0] | (Bytes[1] << 8))) * (1.0f / 32768.0f);
}

// Vorbis calls the surround pair of its four-, five- and six-channel layouts rear; a WAV file may place
// it at the sides (5.1 as ffmpeg writes it), which takes the same channels.
bool VorbisLayoutTakes(int32_t Channels, uint32_t Mask) {
    const uint32_t usual = DefaultChannelMask(Channels);
    const uint32_t back = spBackLeft | spBackRight;
    const uint32_t side = spSideLeft | spSideRight;
    if (Channels <= 2 || Mask == 0 || Mask == usual)
        return true;
    // Swaps the back pair of the usual mask for the side pair and compares: 0x3F becomes 0x60F, so
    // 5.1 with side speakers passes. Seven and eight channels are left out because their layouts
    // already have side channels of their own.
    return Channels >= 4 && Channels <= 6 && (usual & back) == back && Mask == ((usual & ~back) | side);
}

std::string ChannelText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " channel" : " channels");
}

} // namespace

int32_t BitrateOfVorbisBitRate(TVorbisBitRate Value) {
    // A negative value turns into a huge size_t, so the one comparison below covers both ends of
    // the table.
    const auto ordinal = static_cast<size_t>(Value);
    return ordinal < BitRates.size() ? BitRates[ordinal] : -1;
}

TVorbisOut::TVorbisOut(TComponent* AOwner) : TAudioFileOut(AOwner) {
    CheckVorbisLibraries();
}

TVorbisOut::~TVorbisOut() {
    // Stopped here, while the encoder state and the overrides of this class still exist for the
    // worker to use.
    TerminateWorker();
}

void TVorbisOut::SetCompression(float Value) {
    if (!Busy())
        FCompression = Value;
}

// ReleaseRun empties the list, so comments have to be set again before each run.
void TVorbisOut::SetComments(const std::vector<std::string>& Value) {
    if (!Busy())
        FComments = Value;
}

// Keeps minimum <= nominal <= maximum by moving the other two. With 96000, 128000 and 160000 set,
// a nominal of 192000 lifts the maximum to 192000, while a nominal of 64000 lowers the minimum to
// 64000.
void TVorbisOut::SetDesiredNominalBitrate(TVorbisBitRate Value) {
    if (Busy())
        return;
    FDesiredNominalBitrate = Value;
    if (Value < FMinimumBitrate)
        FMinimumBitrate = Value;
    if (FDesiredMaximumBitrate < Value)
        FDesiredMaximumBitrate = Value;
    if (Value == bbrAutoSelect)
        FDesiredMaximumBitrate = bbrAutoSelect;
}

void TVorbisOut::SetDesiredMaximumBitrate(TVorbisBitRate Value) {
    // A maximum has no meaning without a nominal rate, and one below the nominal is ignored
    // without an error.
    if (!Busy() && FDesiredNominalBitrate != bbrAutoSelect &&
        (Value == bbrAutoSelect || Value >= FDesiredNominalBitrate))
        FDesiredMaximumBitrate = Value;
}

void TVorbisOut::SetMinimumBitrate(TVorbisBitRate Value) {
    if (!Busy() && Value <= FDesiredNominalBitrate)
        FMinimumBitrate = Value;
}

// Ogg tells the streams of a file apart by this number, so a caller that appends should pick one
// not yet used there.
void TVorbisOut::SetSerial(int32_t Value) {
    if (!Busy())
        FSerial = Value;
}

void TVorbisOut::SetFileMode(TFileOutputMode Value) {
    if (!Busy())
        FFileMode = Value;
}

TAcceptedInput TVorbisOut::AcceptedInput() const {
    // Vorbis gives a speaker layout to one to eight channels only.
    return {{16},
            MaxVorbisMappedChannels,
            "The Ogg Vorbis encoder takes 16-bit samples in one to eight channels"};
}

void TVorbisOut::CheckInput(TAudioInput& Input) {
    const int32_t channels = Input.Channels();
    if (!VorbisLayoutTakes(channels, Input.ChannelMask())) {
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%X", Input.ChannelMask());
        throw EAudioException(
            "The Ogg Vorbis encoder takes the speaker layouts Vorbis defines; the input's " +
            ChannelText(channels) + " have the channel mask " + mask);
    }
}

void TVorbisOut::OpenDestination(bool& Created) {
    std::error_code error;
    if (!StreamAssigned() && !FileName().empty() && FileMode() != foRewrite &&
        std::filesystem::exists(FileName(), error)) {
        // Created stays untouched on this path, as the file existed before the run.
        FFile = std::make_unique<TFileStream>(FileName(), fmOpenReadWrite | fmShareExclusive);
        FDestination = FFile.get();
    } else {
        FDestination = CreateDestination(FFile, Created);
    }
    FStage = rsDestination;
    // Appending applies to a caller's stream too; the new Ogg stream then follows the old data as
    // a further link of a chain.
    if (FileMode() == foAppend)
        FDestination->Seek(0, TSeekOrigin::soEnd);
}

void TVorbisOut::ConfigureRun(TAudioInput& Input) {
    // Left over from an earlier run, this flag would end the new one at its first chunk.
    EndOfStream = false;
    FChannels = Input.Channels();

    VorbisState = {};
    Codec::vorbis_info_init(&VorbisState.Info);
    FStage = rsInfo;
    // May raise; the stage is then still rsInfo, so only Info is cleared.
    SetUpEncoder(FChannels, Input.SampleRate());
    // From here every record is either set up or still zeroed, and the library clears both.
    FStage = rsEncoder;
    Codec::vorbis_comment_init(&VorbisState.Comment);
    AddComments();
    // The analysis state keeps a pointer to Info, so Info must stay in place and be cleared after
    // it.
    Codec::vorbis_analysis_init(&VorbisState.Dsp, &VorbisState.Info);
    Codec::vorbis_block_init(&VorbisState.Dsp, &VorbisState.Block);
    ogg::ogg_stream_init(&VorbisState.Stream, FSerial);
    Codec::vorbis_analysis_headerout(&VorbisState.Dsp, &VorbisState.Comment, &VorbisState.Header,
                                     &VorbisState.HeaderComment, &VorbisState.HeaderCode);
    // Vorbis fixes the order of the three headers: identification, comments, codebooks. A decoder
    // rejects any other.
    ogg::ogg_stream_packetin(&VorbisState.Stream, &VorbisState.Header);
    ogg::ogg_stream_packetin(&VorbisState.Stream, &VorbisState.HeaderComment);
    ogg::ogg_stream_packetin(&VorbisState.Stream, &VorbisState.HeaderCode);
    // The headers stand on pages of their own, so the audio starts on a new page.
    while (ogg::ogg_stream_flush(&VorbisState.Stream, &VorbisState.Page) != 0)
        WritePage();
}

void TVorbisOut::UndoStart() {
    ReleaseRun();
}

void TVorbisOut::SetUpEncoder(int32_t Channels, int32_t SampleRate) {
    vorbis_info* info = &VorbisState.Info;
    char setting[96];
    if (FDesiredNominalBitrate == bbrAutoSelect) {
        // Quality mode: FCompression is the libvorbis quality, from -0.1 to 1.0, and no bitrate
        // limits are passed.
        if (VorbisEnc::vorbis_encode_setup_vbr(info, Channels, SampleRate, FCompression) == 0 &&
            VorbisEnc::vorbis_encode_setup_init(info) == 0)
            return;
        std::snprintf(setting, sizeof setting, "quality %.2f", static_cast<double>(FCompression));
    } else {
        const int32_t nominal = BitrateOfVorbisBitRate(FDesiredNominalBitrate);
        // An automatic maximum is -1, so max() turns it into the nominal rate; an automatic
        // minimum is replaced the same way below. A nominal of 128000 with both automatic thus
        // asks for 128000 in all three places.
        const int32_t maximum = std::max(BitrateOfVorbisBitRate(FDesiredMaximumBitrate), nominal);
        int32_t minimum = BitrateOfVorbisBitRate(FMinimumBitrate);
        if (minimum < 0)
            minimum = nominal;
        if (VorbisEnc::vorbis_encode_init(info, Channels, SampleRate, maximum, nominal, minimum) == 0)
            return;
        std::snprintf(setting, sizeof setting, "%d bit/s (from %d to %d bit/s)", nominal, minimum, maximum);
    }
    // A rate taken from a damaged header may not fit a signed number: it is shown as the header holds it.
    throw EAudioException(std::string("The Ogg Vorbis encoder cannot be set up for ") + setting + " at " +
                          std::to_string(static_cast<uint32_t>(SampleRate)) + " Hz in " +
                          ChannelText(Channels));
}

void TVorbisOut::AddComments() {
    for (const std::string& line : FComments) {
        // Splits at the first '=' only, so a value may contain more of them: "TITLE=a=b" gives the
        // name TITLE and the value a=b.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            Codec::vorbis_comment_add(&VorbisState.Comment, line.c_str());
            continue;
        }
        // Each line carries its own VALUE, also when several lines share a NAME.
        const std::string name = line.substr(0, equals);
        Codec::vorbis_comment_add_tag(&VorbisState.Comment, name.c_str(), line.c_str() + equals + 1);
    }
}

void TVorbisOut::WritePage() {
    // The page only points into memory of the Ogg stream, so it has to be written before the next
    // packet or page call on that stream.
    const ogg_page& page = VorbisState.Page;
    FDestination->WriteBuffer(page.header, static_cast<int32_t>(page.header_len));
    FDestination->WriteBuffer(page.body, static_cast<int32_t>(page.body_len));
}

bool TVorbisOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    // False ends the run. An abort leaves without draining, so no end-of-stream page is written
    // then.
    if (Abort || EndOfStream)
        return false;
    if (ReadWholeFrames(PcmBlock, 2 * FChannels, [this](int32_t Frames) { AnalyseBlock(Frames); })) {
        DrainEncoder();
        return true;
    }
    // A count of zero tells libvorbis that the input is over; it then releases its last blocks and
    // marks the final packet as the end of the stream.
    Codec::vorbis_analysis_wrote(&VorbisState.Dsp, 0);
    DrainEncoder();
    // The drain wrote the page with the end-of-stream mark; the run ends at the next call in any case.
    EndOfStream = true;
    return true;
}

void TVorbisOut::AnalyseBlock(int32_t Frames) {
    // One request of a full block's frames always holds any chunk.
    float** buffer = Codec::vorbis_analysis_buffer(&VorbisState.Dsp, PcmBlockSize / (2 * FChannels));
    const uint8_t* pcm = PcmBlock.data();
    if (FChannels == 2) {
        float* left = buffer[0];
        float* right = buffer[1];
        for (int32_t i = 0; i < Frames; ++i, pcm += 4) {
            left[i] = SampleAt(pcm);
            right[i] = SampleAt(pcm + 2);
        }
    } else if (FChannels == 1) {
        float* mono = buffer[0];
        for (int32_t i = 0; i < Frames; ++i, pcm += 2)
            mono[i] = SampleAt(pcm);
    } else {
        // The input's frames are in WAV order; each channel goes to its place in the Vorbis layout.
        const TVorbisChannelMap& map = VorbisChannelOfWav[static_cast<size_t>(FChannels)];
        // For 5.1 the map is 0 2 1 5 3 4: WAV channel 1 (right) goes to buffer 2 and channel 3
        // (LFE) to buffer 5.
        for (int32_t i = 0; i < Frames; ++i)
            for (int32_t w = 0; w < FChannels; ++w, pcm += 2)
                buffer[map[static_cast<size_t>(w)]][i] = SampleAt(pcm);
    }
    // Reports the frames really filled in, which may be fewer than were requested above.
    Codec::vorbis_analysis_wrote(&VorbisState.Dsp, Frames);
}

void TVorbisOut::DrainEncoder() {
    TVorbisState& s = VorbisState;
    // Blocks overlap, so a chunk may yield no block or several; each must be taken out before more
    // samples go in. The bitrate manager may hold packets back, hence the inner loop.
    while (Codec::vorbis_analysis_blockout(&s.Dsp, &s.Block) == 1) {
        Codec::vorbis_analysis(&s.Block, nullptr);
        Codec::vorbis_bitrate_addblock(&s.Block);
        while (Codec::vorbis_bitrate_flushpacket(&s.Dsp, &s.Packet) == 1) {
            ogg::ogg_stream_packetin(&s.Stream, &s.Packet);
            // A page comes out only once enough data has gathered or the end-of-stream packet is
            // in; until then packets wait in the stream for later calls.
            while (!EndOfStream && ogg::ogg_stream_pageout(&s.Stream, &s.Page) != 0) {
                WritePage();
                if (ogg::ogg_page_eos(&s.Page) != 0)
                    EndOfStream = true;
            }
        }
    }
}

void TVorbisOut::CloseOutput() {
    ReleaseRun();
}

// Pages the stream state still holds (after a stop) are dropped: nothing is written here.
void TVorbisOut::ReleaseRun() {
    // The stage is copied and reset first, so a second call finds rsNone and clears no library
    // record twice.
    const TRunStage stage = FStage;
    FStage = rsNone;
    ReleaseDestination();
    FComments.clear();
    TVorbisState& s = VorbisState;
    if (stage >= rsEncoder) {
        // Released in reverse order of dependence: the block refers to the analysis state, and
        // that to Info, which therefore goes last.
        ogg::ogg_stream_clear(&s.Stream);
        Codec::vorbis_block_clear(&s.Block);
        Codec::vorbis_dsp_clear(&s.Dsp);
        Codec::vorbis_comment_clear(&s.Comment);
    }
    if (stage >= rsInfo)
        Codec::vorbis_info_clear(&s.Info);
    // Last, since it may raise: everything of this output is released by then.
    EndInputRun();
}
