/*
 * Builds the window's model around its first conversion engine, adds further engines on demand,
 * and takes them all down again. The window's component pointers are aliases into that first
 * engine, so they are valid only while it lives. Its settings are copied to the other engines,
 * while its end and progress callbacks lead to the window's own handlers.
 */
#include "app/form1.h"

#include "codecs/ffmpeg_in.h"
#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <chrono>
#include <thread>

TForm1::TForm1(TPlatformServices& AServices, TComponent* AOwner) : TComponent(AOwner), Services(AServices) {
    SetName("Form1");

    // The first engine's components are the window's own.
    FEngines.push_back(new TConversionEngine(*this));
    TConversionEngine& first = *FEngines.front();
    WaveIn1 = first.WaveIn1;
    VorbisIn1 = first.VorbisIn1;
    FLACIn1 = first.FLACIn1;
    OpusIn1 = first.OpusIn1;
    FFmpegIn1 = first.FFmpegIn1;
    MP3ToWav1 = first.MP3ToWav1;
    RateConverter1 = first.RateConverter1;
    SampleConverter1 = first.SampleConverter1;
    SampleConverter2 = first.SampleConverter2;
    MSConverter1 = first.MSConverter1;
    WaveOut1 = first.WaveOut1;
    MP3Out1 = first.MP3Out1;
    VorbisOut1 = first.VorbisOut1;
    FLACOut1 = first.FLACOut1;
    OpusOut1 = first.OpusOut1;
    M4AOut1 = first.M4AOut1;

    // Needs the component pointers set above; true matches the initial FProgressReports.
    WireNamedHandlers(true);
    BindJob();
    BindFileList();
    BindOptionPages();
    BindExtras();
    BindReplayGain();
    BindNormalize();
}

TForm1::~TForm1() {
    // Nothing may start a second stage or touch the list from here on.
    FClosing = true;
    // Expires the weak pointers held by the decoder's callbacks, so a call still queued for the
    // main thread drops its work.
    FAlive.reset();
    AbortRequested = true;
    // Freed while the window's members still exist: their components' threads may call into the window
    // until they are gone.
    for (auto engine = FEngines.rbegin(); engine != FEngines.rend(); ++engine)
        TComponent::Free(*engine);
    // The engines are gone, so the window's aliases into the first one would dangle; they are
    // cleared below.
    FEngines.clear();
    WaveIn1 = nullptr;
    VorbisIn1 = nullptr;
    MP3ToWav1 = nullptr;
    RateConverter1 = nullptr;
    SampleConverter1 = nullptr;
    SampleConverter2 = nullptr;
    MSConverter1 = nullptr;
    WaveOut1 = nullptr;
    MP3Out1 = nullptr;
    VorbisOut1 = nullptr;
    FLACIn1 = nullptr;
    OpusIn1 = nullptr;
    FFmpegIn1 = nullptr;
    FLACOut1 = nullptr;
    OpusOut1 = nullptr;
    M4AOut1 = nullptr;
}

// Engines are never removed here: after a call with 4, a call with 2 leaves four.
void TForm1::PrepareEngines(size_t Count) {
    while (FEngines.size() < Count) {
        FEngines.push_back(new TConversionEngine(*this));
        FEngines.back()->WireComponents(FProgressReports);
    }
    // Repeated on every call, so engines from an earlier job also take the settings changed since.
    for (size_t i = 1; i < FEngines.size(); ++i)
        FEngines[i]->CopySettingsFrom(*FEngines.front());
    // Files converted side by side share the processors rather than each taking them all.
    const auto processors = static_cast<size_t>(std::max(std::thread::hardware_concurrency(), 1u));
    // The share follows Count, not the engines that exist: 16 processors and a Count of 4 give
    // each engine 4 threads.
    for (TConversionEngine* engine : FEngines)
        engine->FFmpegIn1->SetDecodeThreads(static_cast<int32_t>(processors / std::max<size_t>(Count, 1)));
}

void TForm1::WireNamedHandlers(bool Reports) {
    TConversionEngine& first = *FEngines.front();
    first.WireComponents(Reports);
    // Turns a window method into a component callback that ignores its sender and does nothing
    // once the window is closing.
    const auto handler = [this](void (TForm1::*Handler)()) {
        return [this, Handler](TComponent*) {
            if (!FClosing)
                (this->*Handler)();
        };
    };
    WaveOut1->OnDone = handler(&TForm1::WaveOut1Done);
    MP3Out1->OnDone = handler(&TForm1::MP3Out1Done);
    VorbisOut1->OnDone = handler(&TForm1::VorbisOut1Done);
    FLACOut1->OnDone = handler(&TForm1::FLACOut1Done);
    OpusOut1->OnDone = handler(&TForm1::OpusOut1Done);
    const std::weak_ptr<bool> alive = FAlive;
    // The order of the test matters: FClosing is a member, so it may be read only after alive
    // shows that the window still exists.
    MP3ToWav1->OnDone = [this, alive](TComponent*, bool Success) {
        MainThread::Send([&] {
            if (!alive.expired() && !FClosing)
                MP3ToWav1Done(Success);
        });
    };
    if (!Reports)
        return;
    WaveOut1->OnProgress = handler(&TForm1::WaveOut1Progress);
    MP3Out1->OnProgress = handler(&TForm1::MP3Out1Progress);
    VorbisOut1->OnProgress = handler(&TForm1::VorbisOut1Progress);
    FLACOut1->OnProgress = handler(&TForm1::FLACOut1Progress);
    OpusOut1->OnProgress = handler(&TForm1::OpusOut1Progress);
    MP3ToWav1->OnProgress = [this, alive](TComponent*) {
        MainThread::Send([&] {
            if (!alive.expired() && !FClosing)
                MP3ToWav1Progress();
        });
    };
}

// The value is kept because PrepareEngines wires later engines with it; the first engine goes
// through WireNamedHandlers to keep the window's handlers.
void TForm1::SetProgressReports(bool Value) {
    FProgressReports = Value;
    WireNamedHandlers(Value);
    for (size_t i = 1; i < FEngines.size(); ++i)
        FEngines[i]->WireComponents(Value);
}
