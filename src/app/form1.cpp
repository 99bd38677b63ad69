#include "app/form1.h"

#include "codecs/flac_in.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/opus_in.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "converters/loudness_meter.h"
#include "platform/main_thread.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <chrono>

TForm1::TForm1(TPlatformServices& AServices, TComponent* AOwner) : TComponent(AOwner), Services(AServices) {
    SetName("Form1");

    // The FLAC and Opus components check their libraries when a run begins: without them only files of
    // their kinds fail.
    WaveIn1 = new TWaveIn(this);
    VorbisIn1 = new TVorbisIn(this);
    FLACIn1 = new TFLACIn(this);
    OpusIn1 = new TOpusIn(this);
    for (const auto& [reader, name] : std::initializer_list<std::pair<TAudioFileIn*, const char*>>{
             {WaveIn1, "WaveIn1"}, {VorbisIn1, "VorbisIn1"}, {FLACIn1, "FLACIn1"}, {OpusIn1, "OpusIn1"}}) {
        reader->SetName(name);
        reader->SetStartSample(0);
        reader->SetEndSample(-1);
        reader->SetLoop(false);
    }

    MP3ToWav1 = new TMP3ToWav(this);
    MP3ToWav1->SetName("MP3ToWav1");

    RateConverter1 = new TRateConverter(this);
    RateConverter1->SetName("RateConverter1");
    RateConverter1->SetOutSampleRate(44100);
    RateConverter1->SetKernelWidth(128);
    RateConverter1->SetFilterWindow(fwKaiser);

    SampleConverter1 = new TSampleConverter(this);
    SampleConverter1->SetName("SampleConverter1");
    SampleConverter2 = new TSampleConverter(this);
    SampleConverter2->SetName("SampleConverter2");

    MSConverter1 = new TMSConverter(this);
    MSConverter1->SetName("MSConverter1");
    MSConverter1->SetMode(msmMonoToBoth);

    LoudnessMeter1 = new TLoudnessMeter(this);
    LoudnessMeter1->SetName("LoudnessMeter1");

    for (const TTargetKind& kind : TargetKinds())
        TargetOutputs.push_back(kind.CreateOutput(*this));

    WireComponents();
    BindJob();
    BindFileList();
    BindOptionPages();
    BindExtras();
    BindReplayGain();
}

TForm1::~TForm1() {
    // Nothing may start a second stage or touch the list from here on.
    FClosing = true;
    FAlive.reset();
    StopComponents();
    AbortRequested = true;
    const auto busy = [this] {
        return std::any_of(TargetOutputs.begin(), TargetOutputs.end(),
                           [](const TAudioOutput* Output) { return Output->Busy(); }) ||
               MP3ToWav1->IsDecoding();
    };
    // The stopped components end through their normal path, which needs the main thread's calls served.
    while (busy()) {
        MainThread::ProcessMessages();
        if (busy())
            MainThread::WaitForMessages(std::chrono::milliseconds(20));
    }
    // A route cut short by the window's end keeps nothing it wrote; what it set aside goes back first.
    if (Route)
        Route->DiscardOutput();
    Route.reset();
    // Free them while the window's members still exist: their threads may call into the window until
    // they are gone. Outputs first, as the owner would.
    for (auto output = TargetOutputs.rbegin(); output != TargetOutputs.rend(); ++output)
        TComponent::Free(*output);
    TargetOutputs.clear();
    for (TComponent* component :
         std::initializer_list<TComponent*>{LoudnessMeter1, MSConverter1, SampleConverter2, SampleConverter1,
                                            RateConverter1, MP3ToWav1, OpusIn1, FLACIn1, VorbisIn1, WaveIn1})
        TComponent::Free(component);
    WaveIn1 = nullptr;
    VorbisIn1 = nullptr;
    MP3ToWav1 = nullptr;
    RateConverter1 = nullptr;
    SampleConverter1 = nullptr;
    SampleConverter2 = nullptr;
    MSConverter1 = nullptr;
    LoudnessMeter1 = nullptr;
    WaveOut1 = nullptr;
    MP3Out1 = nullptr;
    VorbisOut1 = nullptr;
    FLACIn1 = nullptr;
    OpusIn1 = nullptr;
    FLACOut1 = nullptr;
    OpusOut1 = nullptr;
}

void TForm1::WireComponents() {
    const std::weak_ptr<bool> alive = FAlive;
    // An output's end of run arrives on the main thread through its worker's synchronous call; its failure
    // may arrive on the worker (or on the thread that started it) and is handed to the main thread here.
    const auto failure = [this, alive](TComponent* Sender, const std::exception& E) {
        auto handle = [this, alive, Sender, message = std::string(E.what())] {
            if (!alive.expired())
                StageEnded(Sender, &message);
        };
        if (MainThread::IsCurrent())
            handle();
        else
            MainThread::Post(std::move(handle));
    };
    const auto done = [this](void (TForm1::*Handler)()) {
        return [this, Handler](TComponent*) {
            if (!FClosing)
                (this->*Handler)();
        };
    };
    // A target added to the table has no handler of its own: its end is a stage's end.
    for (TAudioFileOut* output : TargetOutputs) {
        output->OnDone = [this, output](TComponent*) {
            if (!FClosing)
                StageEnded(output);
        };
        output->OnThreadException = failure;
    }
    WaveOut1->OnDone = done(&TForm1::WaveOut1Done);
    MP3Out1->OnDone = done(&TForm1::MP3Out1Done);
    VorbisOut1->OnDone = done(&TForm1::VorbisOut1Done);
    FLACOut1->OnDone = done(&TForm1::FLACOut1Done);
    OpusOut1->OnDone = done(&TForm1::OpusOut1Done);

    // The decoder calls on its own thread: the work runs on the main thread while that thread waits, so
    // the decoder still counts as decoding until the next stage has been started.
    MP3ToWav1->OnDone = [this, alive](TComponent*, bool Success) {
        MainThread::Send([&] {
            if (alive.expired())
                return;
            if (!FClosing)
                MP3ToWav1Done(Success);
        });
    };
    SetProgressReports(true);
}

void TForm1::SetProgressReports(bool Value) {
    if (!Value) {
        for (TAudioFileOut* output : TargetOutputs)
            output->OnProgress = nullptr;
        MP3ToWav1->OnProgress = nullptr;
        return;
    }
    const auto progress = [this](void (TForm1::*Handler)()) {
        return [this, Handler](TComponent*) {
            if (!FClosing)
                (this->*Handler)();
        };
    };
    for (TAudioFileOut* output : TargetOutputs)
        output->OnProgress = [this, output](TComponent*) {
            if (!FClosing)
                ShowOutputProgress(output);
        };
    WaveOut1->OnProgress = progress(&TForm1::WaveOut1Progress);
    MP3Out1->OnProgress = progress(&TForm1::MP3Out1Progress);
    VorbisOut1->OnProgress = progress(&TForm1::VorbisOut1Progress);
    FLACOut1->OnProgress = progress(&TForm1::FLACOut1Progress);
    OpusOut1->OnProgress = progress(&TForm1::OpusOut1Progress);
    MP3ToWav1->OnProgress = [this, alive = std::weak_ptr<bool>(FAlive)](TComponent*) {
        MainThread::Send([&] {
            if (!alive.expired() && !FClosing)
                MP3ToWav1Progress();
        });
    };
}
