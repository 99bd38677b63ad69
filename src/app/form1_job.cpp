// The conversion job: the loop over the rows, the wait between them, Abort, the converter chain, the WAV
// target for every source kind, the MP3 decoder's handlers and the bookkeeping of stages and staging.
#include "app/form1.h"

#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "fileinfo/mp3_stream_info.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

uint32_t StageBit(const TForm1& Form, const TComponent* Output) {
    if (Output == Form.WaveOut1)
        return 1;
    if (Output == Form.MP3Out1)
        return 2;
    if (Output == Form.VorbisOut1)
        return 4;
    return 0;
}

} // namespace

void TForm1::BindJob() {
    JvXPButton4.OnClick = [this] { JvXPButton4Click(); };
    JvXPBar1Items2.OnClick = [this] { JvXPBar1Items2Click(); };
    JvXPButton1.OnClick = [this] { JvXPButton1Click(); };
}

void TForm1::JvXPButton4Click() {
    RunConversionJob();
}

void TForm1::JvXPBar1Items2Click() {
    RunConversionJob();
}

void TForm1::RunConversionJob() {
    if (FJobRunning)
        return;
    FJobRunning = true;
    AbortRequested = false;
    // Rows added while the job runs are not part of it.
    const int32_t count = ListView1.Count();
    if (count > 0) {
        CurrentRow = 0;
        for (int32_t i = 0; i < count && CurrentRow < ListView1.Count(); ++i) {
            LockOptions(true);
            CurrentSourcePath = ListView1.Row(CurrentRow).FullPath;
            if (!AbortRequested && !RouteCurrentRow())
                break;
            ++CurrentRow;
        }
    }
    FJobRunning = false;
    if (RemoveConvertedCheckBox.Checked())
        RemoveConvertedRows();
    LockOptions(false);
}

bool TForm1::RouteCurrentRow() {
    if (!RouteRow(CurrentRow))
        return false;
    WaitUntilIdle();
    return true;
}

bool TForm1::RouteRow(int32_t Row) {
    CurrentRow = Row;
    CurrentSourcePath = ListView1.Row(Row).FullPath;
    ListView1.Row(Row).ErrorText.clear();
    try {
        if (WavFormatRadio.Checked())
            ConvertToWav(CurrentSourcePath);
        else if (Mp3FormatRadio.Checked())
            ConvertToMp3(CurrentSourcePath);
        else if (OggFormatRadio.Checked())
            ConvertToOgg(CurrentSourcePath);
    } catch (const std::exception& E) {
        // A file that cannot be routed ends the job; nothing of its route may stay behind.
        const std::string message = E.what();
        WaitUntilIdle();
        EndStaging();
        FailRow(message);
        Services.ShowMessage(message);
        return false;
    }
    return true;
}

void TForm1::LockOptions(bool Locked) {
    TabSheet1.SetEnabled(!Locked);
    TabSheet2.SetTabVisible(!Locked);
    TabSheet3.SetTabVisible(!Locked);
    TabSheet4.SetTabVisible(!Locked);
    JvXPButton4.SetEnabled(!Locked);
    JvXPBar1Items2.SetEnabled(!Locked);
}

void TForm1::JvXPButton1Click() {
    StopComponents();
    AbortRequested = true;
}

void TForm1::StopComponents() {
    for (TAudioOutput* output : std::initializer_list<TAudioOutput*>{WaveOut1, VorbisOut1, MP3Out1})
        if (output->OutputStatus() == osBusy || output->OutputStatus() == osSuspended)
            output->StopOutput();
    if (MP3ToWav1->IsDecoding())
        MP3ToWav1->StopDecoding();
}

bool TForm1::ComponentsRunning() {
    // A decode that ended without its completion went through the decoder's error path.
    if (FDecodeOpen && !MP3ToWav1->IsDecoding()) {
        FDecodeOpen = false;
        if (!FClosing) {
            const std::string reason = MP3ToWav1->DecodeError();
            FailRow(reason.empty() ? "The MP3 file could not be decoded." : reason);
            EndStaging();
        }
    }
    return WaveOut1->OutputStatus() == osBusy || MP3Out1->OutputStatus() == osBusy ||
           VorbisOut1->OutputStatus() == osBusy || MP3ToWav1->IsDecoding() || FOpenStages != 0 || FDecodeOpen;
}

void TForm1::WaitUntilIdle() {
    for (;;) {
        const bool running = ComponentsRunning();
        if (WakeOnCompletion) {
            MainThread::ProcessMessages();
            if (!running)
                return;
            if (ComponentsRunning())
                MainThread::WaitForMessages(std::chrono::milliseconds(50));
            continue;
        }
        PauseWithMessages(50);
        if (!running)
            return;
    }
}

void TForm1::PauseWithMessages(uint32_t Milliseconds) {
    const uint32_t start = GetTickCount();
    for (;;) {
        MainThread::ProcessMessages();
        // Unsigned difference: a wrap of the clock neither shortens nor lengthens the pause.
        const uint32_t elapsed = GetTickCount() - start;
        if (elapsed > Milliseconds)
            return;
        // Sleep until a call arrives rather than spin; short slices keep a front end's own events served.
        const uint32_t left = Milliseconds + 1 - elapsed;
        MainThread::WaitForMessages(std::chrono::milliseconds(std::min<uint32_t>(left, 10)));
    }
}

void TForm1::StartStage(TAudioOutput* Output) {
    const uint32_t bit = StageBit(*this, Output);
    FOpenStages |= bit;
    try {
        Output->StartOutput();
    } catch (...) {
        FOpenStages &= ~bit;
        throw;
    }
}

void TForm1::StartDecode(TStream* Staging) {
    MP3ToWav1->AssignOutputStream(Staging);
    MP3ToWav1->StartDecoding();
    FDecodeOpen = true;
}

void TForm1::StageEnded(TComponent* Output) {
    FOpenStages &= ~StageBit(*this, Output);
}

void TForm1::StageFailed(TComponent* Output, const std::string& Message) {
    StageEnded(Output);
    if (FClosing)
        return;
    FailRow(Message);
    EndStaging();
}

void TForm1::GuardHandler(void (TForm1::*Handler)()) {
    if (FClosing)
        return;
    // An error here would otherwise end the output's run silently: the row records it instead.
    try {
        (this->*Handler)();
    } catch (const std::exception& E) {
        FailRow(E.what());
        EndStaging();
    }
}

std::string TForm1::FileExtension(const std::string& Path) {
    const size_t name = Path.find_last_of('/');
    const size_t dot = Path.find_last_of('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return {};
    return Path.substr(dot);
}

std::string TForm1::OutputName(const std::string& Extension) {
    std::string folder = OutputFolderEdit.Text();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + ListView1.Row(CurrentRow).Name + Extension;
}

bool TForm1::OutputReplacesSource(const std::string& Output) {
    std::error_code error;
    if (!std::filesystem::equivalent(Output, CurrentSourcePath, error) || error)
        return false;
    FailRow("The output file \"" + Output + "\" is the source file itself; it is not converted.");
    return true;
}

void TForm1::SetRowStatus(const std::string& Text) {
    if (CurrentRow < 0 || CurrentRow >= ListView1.Count())
        return;
    ListView1.Row(CurrentRow).Status = Text;
    ListView1.RowsChanged();
}

void TForm1::FailRow(const std::string& Message) {
    if (CurrentRow < 0 || CurrentRow >= ListView1.Count())
        return;
    ListView1.Row(CurrentRow).ErrorText = Message;
    ListView1.RowsChanged();
}

void TForm1::ShowOutputProgress(const TAudioOutput* Output) {
    // A worker that keeps running between files may report a change of its idle input: only a run's
    // progress is shown.
    const int32_t percent = Output->ProgressPercent();
    if (Output->Busy() && percent >= 0)
        SetRowStatus(std::to_string(percent) + "%");
}

bool TForm1::RemixRefused(int32_t Channels, bool Remixed) {
    if (Channels <= 2 || !Remixed)
        return false;
    FailRow("The source has " + std::to_string(Channels) +
            " channels; only mono and stereo audio can be resampled or have its channels changed.");
    return true;
}

TAudioInput* TForm1::SixteenBit(TAudioInput* Source) {
    if (Source->BitsPerSample() != 8)
        return Source;
    SampleConverter1->SetInput(Source);
    return SampleConverter1;
}

void TForm1::BuildConverterChain(TAudioFileIn* Source) {
    ChainEnd = Source;
    const int32_t channels = Source->Channels();
    int32_t bits = Source->BitsPerSample();
    // The rate and channel converters take 16-bit data only.
    const auto widen = [&] {
        if (bits != 16) {
            SampleConverter1->SetInput(ChainEnd);
            ChainEnd = SampleConverter1;
            bits = 16;
        }
    };
    if (Source->SampleRate() != RateConverter1->OutSampleRate()) {
        widen();
        RateConverter1->SetInput(ChainEnd);
        ChainEnd = RateConverter1;
    }
    const bool keepChannels = RadioButton9.Checked();
    const int32_t wantedChannels = RadioButton7.Checked() ? 1 : 2;
    if ((channels != wantedChannels && !keepChannels && !Mp3Staging) || (Mp3Staging && channels == 1)) {
        widen();
        MSConverter1->SetInput(ChainEnd);
        ChainEnd = MSConverter1;
    }
    if (keepChannels)
        WantedChannels = channels;
    if (RadioButton6.Checked())
        WantedBits = 16;
    // Compared with the size that reaches this stage. Staging for the encoder always delivers 16 bits.
    int32_t wantedBits = bits;
    if (Mp3Staging || RadioButton5.Checked())
        wantedBits = 16;
    else if (RadioButton4.Checked())
        wantedBits = 8;
    if (wantedBits != bits) {
        SampleConverter2->SetInput(ChainEnd);
        ChainEnd = SampleConverter2;
    }
}

void TForm1::ConvertToWav(const std::string& Path) {
    const std::string extension = FileExtension(Path);
    if (extension != ".wav" && extension != ".ogg" && extension != ".mp3")
        return;
    const std::string output = OutputName(".wav");
    if (OutputReplacesSource(output))
        return;
    WaveOut1->AssignOutputStream(nullptr);
    if (extension == ".mp3") {
        TMP3StreamInfo info;
        info.ReadFileInfo(Path);
        MP3ToWav1->SetInputFile(Path);
        // The decoder writes 16-bit PCM itself: only when nothing is to be converted.
        if (RadioButton6.Checked() && RadioButton9.Checked() &&
            RateConverter1->OutSampleRate() == info.SampleRate() && WaveOut1->WavType() == wtPCM) {
            MP3ToWav1->SetOutputFile(output);
            StartDecode(nullptr);
            return;
        }
        StagingStream = std::make_unique<TMemoryStream>();
        MP3ToWav1->SetOutputFile("");
        StartDecode(StagingStream.get());
        return;
    }
    TAudioFileIn* source = WaveIn1;
    if (extension == ".ogg") {
        source = VorbisIn1;
    } else {
        WaveIn1->AssignInputStream(nullptr);
    }
    source->SetFileName(Path);
    const int32_t channels = source->Channels();
    if (RemixRefused(channels,
                     source->SampleRate() != RateConverter1->OutSampleRate() || !RadioButton9.Checked()))
        return;
    WaveOut1->SetFileName(output);
    BuildConverterChain(source);
    WaveOut1->SetInput(ChainEnd);
    StartStage(WaveOut1);
}

void TForm1::WaveOut1Done() {
    if (!AbortRequested)
        SetRowStatus("Done");
    MP3Out1->SetFileName(OutputName(".mp3"));
    if (Mp3Staging) {
        StartMp3Stage();
        return;
    }
    // The second stage of a staged MP3 source is over.
    EndStaging();
}

void TForm1::WaveOut1Progress() {
    ShowOutputProgress(WaveOut1);
}

void TForm1::MP3ToWav1Done(bool Success) {
    try {
        if (!Success) {
            // Not one frame was decoded: nothing follows.
            FailRow("No MP3 audio could be decoded from \"" + MP3ToWav1->InputFile() + "\".");
            EndStaging();
        } else if (OggFormatRadio.Checked()) {
            ContinueOggAfterDecoding();
        } else if (Mp3FormatRadio.Checked()) {
            ContinueMp3AfterDecoding();
        } else if (WavFormatRadio.Checked()) {
            if (!AbortRequested)
                SetRowStatus("Done");
            if (MP3ToWav1->OutputFile().empty() && StagingStream) {
                StagingStream->SetPosition(0);
                WaveIn1->AssignInputStream(StagingStream.get());
                BuildConverterChain(WaveIn1);
                WaveOut1->SetInput(ChainEnd);
                WaveOut1->SetFileName(OutputName(".wav"));
                StartStage(WaveOut1);
            }
        }
    } catch (const std::exception& E) {
        FailRow(E.what());
        EndStaging();
    }
    MP3ToWav1->SetInputFile("");
    MP3ToWav1->SetOutputFile("");
}

void TForm1::MP3ToWav1Progress() {
    SetRowStatus(std::to_string(MP3ToWav1->Progress()) + "%");
}

void TForm1::RestoreStagingSettings() {
    if (!FStagingSaved)
        return;
    FStagingSaved = false;
    RateConverter1->SetOutSampleRate(SavedOutSampleRate);
    WantedBits = SavedWantedBits;
    WantedChannels = SavedWantedChannels;
    WaveOut1->SetWavType(static_cast<TWavType>(FSavedWavType));
}

void TForm1::EndStaging() {
    RestoreStagingSettings();
    Mp3Staging = false;
    WaveOut1->AssignOutputStream(nullptr);
    WaveIn1->AssignInputStream(nullptr);
    MP3ToWav1->AssignOutputStream(nullptr);
    StagingStream.reset();
}
