/*
 * Builds source files from generated sine tones, puts them into the form's list as rows, and turns
 * encoded files back into 16-bit samples that a test can measure. The Read functions each set up a
 * reader and share ReadSource, while DecodeMp3File first decodes into a memory stream and reads
 * that as WAV. The fixture's constructor subscribes RecordStatuses to the list before a test can
 * add a row, and the history it gathers in FStatuses is keyed by source path. A test makes its
 * sources, calls AddRow, then Convert, and only afterwards looks at Statuses and the output
 * folder.
 */
#include "job_fixture.h"

#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "support/mp3_fixture.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/test_signals.h"
#include "support/wav_image.h"
#include "wav/wave_in.h"

#include <vorbis/vorbisenc.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The frame count is truncated, so 0.25 s at 11025 Hz gives 2756 frames, not 2756.25.
std::vector<int16_t> Tone(int32_t Channels, int32_t SampleRate, double Seconds) {
    return SineFrames(static_cast<int32_t>(SampleRate * Seconds), Channels, SampleRate, 440.0);
}

// Reads every byte a file source delivers, the run opened and closed here on the calling thread.
TDecodedAudio ReadSource(TAudioFileIn& Source) {
    // The format is taken from the source before reading begins; WavType stays 0 here and is
    // filled in by ReadWavFile alone.
    TDecodedAudio audio;
    audio.Channels = Source.Channels();
    audio.SampleRate = Source.SampleRate();
    audio.BitsPerSample = Source.BitsPerSample();
    Source.BeginReading();
    std::array<uint8_t, 16384> buffer{};
    std::vector<uint8_t> bytes;
    // Zero and negative results both end the loop, so a read that fails midway shows up as a
    // shorter recording and not as an error.
    for (int32_t n; (n = Source.ReadData(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    Source.EndReading();
    // Unsigned 8-bit data is centred on 128: byte 128 becomes 0, byte 0 becomes -32768 and byte
    // 255 becomes 32512.
    if (audio.BitsPerSample == 8) {
        for (const uint8_t byte : bytes)
            audio.Samples.push_back(static_cast<int16_t>((byte - 128) * 256));
    } else {
        // Any depth other than 8 is taken as little-endian 16-bit pairs, so the bytes FF 7F give
        // 32767. The bound i + 1 drops an odd byte left at the end.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            audio.Samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return audio;
}

} // namespace

double TDecodedAudio::ZeroCrossingsPerSecond() const {
    // Only swings beyond a threshold count, and only between the first and the last of them, so the
    // codecs' near-silent lead-in and padding change nothing.
    constexpr int32_t threshold = 2000;
    // Frame numbers of the first and last counted crossing; -1 means that none has been seen yet.
    int64_t first = -1, last = -1, crossings = 0;
    int32_t side = 0;
    for (int64_t i = 0; Channels > 0 && i < Frames(); ++i) {
        const int32_t sample = Samples[static_cast<size_t>(i * Channels)];
        // Samples from -2000 to 2000 are neutral. They leave side as it was, so a slow passage
        // through zero counts as one crossing, and noise around zero as none.
        const int32_t now = sample > threshold ? 1 : sample < -threshold ? -1 : 0;
        if (now != 0 && side != 0 && now != side) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
        // Remembers the last loud side across quiet samples; resetting it to 0 there would lose
        // the crossings that pass through the neutral band.
        if (now != 0)
            side = now;
    }
    // A rate needs at least one interval between two crossings, so silence, an empty recording or
    // a single swing gives 0 and nothing is divided by zero.
    if (crossings < 2 || last == first)
        return 0;
    // N crossings enclose N - 1 intervals. A 440 Hz tone at 44100 Hz crosses about every 50.11
    // frames, so 440 crossings span about 22000 frames and 439 * 44100 / 22000 gives about 880.
    return static_cast<double>(crossings - 1) * SampleRate / static_cast<double>(last - first);
}

TDecodedAudio ReadWavFile(const std::string& Path) {
    TWaveIn reader(nullptr);
    reader.SetFileName(Path);
    TDecodedAudio audio = ReadSource(reader);
    audio.WavType = reader.WavType();
    return audio;
}

TDecodedAudio ReadOggFile(const std::string& Path) {
    TVorbisIn reader(nullptr);
    reader.SetFileName(Path);
    return ReadSource(reader);
}

TDecodedAudio ReadFlacFile(const std::string& Path) {
    TFLACIn reader(nullptr);
    reader.SetFileName(Path);
    return ReadSource(reader);
}

TDecodedAudio ReadOpusFile(const std::string& Path) {
    TOpusIn reader(nullptr);
    reader.SetFileName(Path);
    return ReadSource(reader);
}

// The stream is declared outside the inner block because both the decoder and the WAV reader work
// on it, one after the other.
TDecodedAudio DecodeMp3File(const std::string& Path) {
    TMemoryStream wav;
    {
        TMP3ToWav decoder(nullptr);
        decoder.SetInputFile(Path);
        decoder.AssignOutputStream(&wav);
        decoder.StartDecoding();
        // StartDecoding returns while decoding may still be going on, so the result is complete
        // only once IsDecoding turns false. The decoder is then destroyed at the end of the block,
        // before the stream is read.
        EXPECT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    }
    // Writing has moved the stream's position on; the reader has to start at the WAV header.
    wav.SetPosition(0);
    TWaveIn reader(nullptr);
    reader.AssignInputStream(&wav);
    return ReadSource(reader);
}

// Follows Input() from stage to stage and stops at the first one that is not a TAudioConverter, so
// the names come out last stage first. A null End gives an empty list.
std::vector<std::string> ChainNames(TAudioInput* End) {
    std::vector<std::string> names;
    while (auto* converter = dynamic_cast<TAudioConverter*>(End)) {
        names.push_back(converter->Name());
        End = converter->Input();
    }
    return names;
}

// OutFolder is computed from Dir, which works because Dir is declared before it in the class. The
// form is built on Services and the tag window on the form, so this order has to stay.
TJobTest::TJobTest() : OutFolder(Dir.Path("out")) {
    std::filesystem::create_directory(OutFolder);
    Form = std::make_unique<TForm1>(Services);
    Tags = std::make_unique<TForm2>(*Form);
    Form->OutputFolderEdit.SetText(OutFolder);
    // One row at a time unless a test asks for more: the order of what happens is then the list's.
    Form->FilesAtOnceBox.SetItemIndex(0);
    Form->ListView1.Subscribe([this] { RecordStatuses(); });
}

// Releases the tag window before the form it refers to, and both while FStatuses and OnStatus
// still exist. Left to the members' own destruction, those two would go first, although the list's
// subscription uses them.
TJobTest::~TJobTest() {
    Tags.reset();
    Form.reset();
}

// Bits must be 8 or 16: any other value would be written as 16-bit pairs under a header that says
// otherwise.
std::string TJobTest::MakeWav(const std::string& Name, int32_t Channels, int32_t SampleRate, int32_t Bits,
                              double Seconds, const std::map<std::string, std::string>& Info) {
    const std::vector<int16_t> samples = Tone(Channels, SampleRate, Seconds);
    std::vector<uint8_t> data;
    for (const int16_t sample : samples) {
        if (Bits == 8) {
            // Shifts the signed range up and keeps the high byte: -32768 becomes 0, 0 becomes 128
            // and 32767 becomes 255.
            data.push_back(static_cast<uint8_t>((sample + 32768) >> 8));
        } else {
            // Low byte first, as WAV requires; -2 is stored as FE FF.
            data.push_back(static_cast<uint8_t>(sample));
            data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        }
    }
    const auto format = PcmFormat(static_cast<uint16_t>(Channels), static_cast<uint32_t>(SampleRate),
                                  static_cast<uint16_t>(Bits));
    TWavImage image;
    image.Format(format);
    if (!Info.empty()) {
        std::vector<uint8_t> list{'I', 'N', 'F', 'O'};
        for (const auto& [id, text] : Info) {
            // The size counts the terminating zero but not the padding byte. "1998" has size 5 and
            // gets one padding byte, "Rails" has size 6 and gets none. The IDs are copied as they
            // are and must have four characters.
            const auto size = static_cast<uint32_t>(text.size() + 1);
            list.insert(list.end(), id.begin(), id.end());
            for (int shift = 0; shift < 32; shift += 8)
                list.push_back(static_cast<uint8_t>(size >> shift));
            list.insert(list.end(), text.begin(), text.end());
            list.push_back(0);
            if (size % 2 != 0)
                list.push_back(0);
        }
        image.Chunk("LIST", list);
    }
    return Dir.Write(Name, image.Data(data).Bytes());
}

std::string TJobTest::MakeMp3(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds,
                              const std::optional<TID3v1Fields>& Tag) {
    std::string path = Dir.Path(Name);
    TMP3Out encoder(nullptr);
    encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::STEREO);
    if (Tag) {
        encoder.SetId3TagTitle(Tag->SongName);
        encoder.SetId3TagArtist(Tag->Artist);
        encoder.SetId3TagAlbum(Tag->Album);
        encoder.SetId3TagYear(Tag->Year);
        encoder.SetId3TagComment(Tag->Comment);
        // A negative Track means that no track number is written.
        if (Tag->Track >= 0)
            encoder.SetId3TagTrack(std::to_string(Tag->Track));
        // The genre is fixed and not taken from Tag, so tests that check it have to expect "Rock".
        encoder.SetId3TagGenre("Rock");
    }
    EncodeMp3(encoder, Tone(Channels, SampleRate, Seconds), Channels, SampleRate, path);
    return path;
}

namespace {

// A tone encoded into Path with the project's own encoder of type TEncoder and Comments as its comments.
template <typename TEncoder>
std::string Encoded(const std::string& Path, int32_t Channels, int32_t SampleRate, double Seconds,
                    const std::vector<std::string>& Comments) {
    // The source is declared before the encoder and so outlives it, since the encoder keeps
    // working from a pointer to it.
    TPcmSource source(nullptr, Tone(Channels, SampleRate, Seconds), Channels, SampleRate);
    TEncoder encoder(nullptr);
    encoder.SetComments(Comments);
    encoder.SetInput(&source);
    encoder.SetFileName(Path);
    // An encoding error fails the test but the path is still returned; a fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_EQ(RunToEnd(encoder).Error, "") << Path;
    return Path;
}

} // namespace

std::string TJobTest::MakeOgg(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds,
                              const std::vector<std::string>& Comments) {
    return Encoded<TVorbisOut>(Dir.Path(Name), Channels, SampleRate, Seconds, Comments);
}

std::string TJobTest::MakeFlac(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds,
                               const std::vector<std::string>& Comments) {
    return Encoded<TFLACOut>(Dir.Path(Name), Channels, SampleRate, Seconds, Comments);
}

std::string TJobTest::MakeOpus(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds,
                               const std::vector<std::string>& Comments) {
    return Encoded<TOpusOut>(Dir.Path(Name), Channels, SampleRate, Seconds, Comments);
}

std::string TJobTest::MakeSurroundOgg(const std::string& Name, int32_t Channels, int32_t SampleRate,
                                      double Seconds, const std::vector<double>& Tones) {
    // The project's encoder takes one or two channels only: this one is made with the library itself.
    std::vector<uint8_t> bytes;
    // A page only points into the stream's own memory, which later calls reuse, so its header and
    // body are copied at once.
    const auto append = [&](const ogg_page& Page) {
        bytes.insert(bytes.end(), Page.header, Page.header + Page.header_len);
        bytes.insert(bytes.end(), Page.body, Page.body + Page.body_len);
    };
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, Channels, SampleRate, 0.3f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, headerComment, headerCode, packet;
    ogg_page page;
    // Vorbis decoders expect these three header packets first and in this order: identification,
    // comment, codebooks.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out onto pages of their own, so that the audio starts on a fresh
    // page as the Vorbis mapping demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    const auto frames = static_cast<int32_t>(SampleRate * Seconds);
    // The whole signal goes in as one block, with a separate float array for each channel.
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int32_t c = 0; c < Channels; ++c) {
        // Tones, when given, needs at least one entry per channel, as it is indexed without a
        // check.
        const double tone = Tones.empty() ? 440.0 : Tones[static_cast<size_t>(c)];
        for (int32_t i = 0; i < frames; ++i)
            buffer[c][i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * tone * i / SampleRate));
    }
    vorbis_analysis_wrote(&dsp, frames);
    // Writing zero frames marks the end of the signal; without it the encoder would hold back the
    // last blocks and not flag the final packet.
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0)
                append(page);
        }
    }
    // Sends out the last page, which may not have been full enough for pageout.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    // Cleared in the reverse order of setup, as the block depends on the dsp state and the dsp
    // state on info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return Dir.Write(Name, bytes);
}

void TJobTest::BlockOutput(const std::string& FileName) const {
    std::filesystem::create_directories(Out(FileName));
}

// The row is put straight into the list's storage, so RowsChanged has to be called here. With no
// Name, "source.wav" gives the row name "source", which also names the output.
int32_t TJobTest::AddRow(const std::string& Path, const std::string& Name) {
    FileRow row;
    row.FullPath = Path;
    row.Name = Name.empty() ? std::filesystem::path(Path).stem().string() : Name;
    Form->ListView1.Rows().push_back(row);
    Form->ListView1.RowsChanged();
    return Form->ListView1.Count() - 1;
}

// Runs on the list's notifications, which do not say what changed, so it compares each row's
// status with the last one recorded for its path. Rows with the same path share one history.
void TJobTest::RecordStatuses() {
    for (int32_t i = 0; i < Form->ListView1.Count(); ++i) {
        const FileRow& row = Form->ListView1.Row(i);
        std::string token = row.Status;
        if (!token.empty() && token.back() == '%')
            token = "%";
        auto& seen = FStatuses[row.FullPath];
        // Only neighbouring repeats are folded: 1%, 2%, 3% leave a single "%", but a status that
        // returns after another one is recorded again.
        if (token.empty() || (!seen.empty() && seen.back() == token))
            continue;
        seen.push_back(token);
        // Gets the unfolded text, but only when a new token was recorded: after "1%" a following
        // "2%" does not call it.
        if (OnStatus)
            OnStatus(i, row.Status);
    }
}

// Finds the history through the row's path, so the row must still be in the list; a row that never
// showed a status gives an empty list.
std::vector<std::string> TJobTest::Statuses(int32_t Row) const {
    const auto found = FStatuses.find(Form->ListView1.Row(Row).FullPath);
    return found == FStatuses.end() ? std::vector<std::string>{} : found->second;
}
