// The job tests' fixture: a main window converting into a scratch folder, source files made with the
// project's own writers and encoders, each row's status sequence, and outputs read back with the project's
// own readers and decoders.
#pragma once

#include "app/form1.h"
#include "app/form2.h"
#include "support/fake_platform_services.h"
#include "support/id3_images.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Audio as a reader delivers it; 8-bit data is widened into Samples as (byte - 128) * 256.
struct TDecodedAudio {
    int32_t Channels = 0;
    int32_t SampleRate = 0;
    int32_t BitsPerSample = 0;
    int32_t WavType = 0;
    std::vector<int16_t> Samples;

    int64_t Frames() const { return Channels == 0 ? 0 : static_cast<int64_t>(Samples.size()) / Channels; }
    // Sign changes of the first channel per second: about twice the frequency for a clean tone, far more
    // for data read with the wrong sample size.
    double ZeroCrossingsPerSecond() const;
};

TDecodedAudio ReadWavFile(const std::string& Path);
TDecodedAudio ReadOggFile(const std::string& Path);
TDecodedAudio ReadFlacFile(const std::string& Path);
TDecodedAudio ReadOpusFile(const std::string& Path);
// Decoded with the project's MP3 decoder into memory, then read as WAV.
TDecodedAudio DecodeMp3File(const std::string& Path);

// The names of the converters from the end of a chain down to (not including) its file source.
std::vector<std::string> ChainNames(TAudioInput* End);

class TJobTest : public ::testing::Test {
protected:
    TJobTest();
    ~TJobTest() override;

    // Sine of 440 Hz, Seconds long, as a PCM WAV file in the scratch folder.
    // Info: the texts of a LIST chunk of type "INFO" before the data, by their IDs.
    std::string MakeWav(const std::string& Name, int32_t Channels, int32_t SampleRate, int32_t Bits,
                        double Seconds = 0.25, const std::map<std::string, std::string>& Info = {});
    // Encoded with the project's MP3 encoder; the tag fields given are written as its ID3v1 tag.
    std::string MakeMp3(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds = 0.25,
                        const std::optional<TID3v1Fields>& Tag = std::nullopt);
    std::string MakeOgg(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds = 0.25,
                        const std::vector<std::string>& Comments = {});
    // Encoded with the project's FLAC and Opus outputs, with Comments (NAME=VALUE) as their Vorbis comments.
    std::string MakeFlac(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds = 0.25,
                         const std::vector<std::string>& Comments = {});
    std::string MakeOpus(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds = 0.25,
                         const std::vector<std::string>& Comments = {});
    // An Ogg Vorbis file with more than two channels, made with the library itself; Tones gives the sine
    // of each channel in the file's own (Vorbis) order, at half full scale, 440 Hz in each when empty.
    std::string MakeSurroundOgg(const std::string& Name, int32_t Channels, int32_t SampleRate,
                                double Seconds = 0.1, const std::vector<double>& Tones = {});

    // A row for Path whose Name is Name, or the file's name without its extension; returns its index.
    int32_t AddRow(const std::string& Path, const std::string& Name = {});
    // Presses "Convert"; the job runs to its end inside.
    void Convert() { Form->JvXPButton4.Click(); }
    // Path of a file in the output folder.
    std::string Out(const std::string& FileName) const { return OutFolder + "/" + FileName; }
    // Makes the output FileName one that cannot be created: a folder of that name.
    void BlockOutput(const std::string& FileName) const;
    // The Status texts a row showed in order, each percentage as "%" and repeats folded.
    std::vector<std::string> Statuses(int32_t Row) const;
    const FileRow& Row(int32_t Index) { return Form->ListView1.Row(Index); }

    TFakePlatformServices Services;
    TScratchDir Dir;
    std::string OutFolder;
    std::unique_ptr<TForm1> Form;
    std::unique_ptr<TForm2> Tags;
    // Runs after every recorded change of a row's Status (row index, new status).
    std::function<void(int32_t, const std::string&)> OnStatus;

private:
    void RecordStatuses();
    // By source path: rows may be removed during a job.
    std::map<std::string, std::vector<std::string>> FStatuses;
};

using Sequence = std::vector<std::string>;
