// TConversionEngine: the components that convert one row and that row's route, from its start to the moment
// its written file is handed to the commit queue. The window model owns one or several; each converts its
// own row, so the window's job and the command line run as many rows at once as they have engines. The
// rows, the option pages and the outcomes stay the window model's.
#pragma once

#include "app/route_plan.h"
#include "app/row_route.h"
#include "platform/component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm1;
class TAudioInput;
class TAudioFileIn;
class TAudioFileOut;
class TAudioOutput;
class TWaveIn;
class TVorbisIn;
class TMP3ToWav;
class TRateConverter;
class TSampleConverter;
class TMSConverter;
class TLoudnessMeter;
class TGainConverter;
class TDiscardOut;
class TWaveOut;
class TMP3Out;
class TVorbisOut;
class TFLACIn;
class TFLACOut;
class TOpusIn;
class TOpusOut;
class TFFmpegIn;
class TM4AOut;
struct TSourceKind;
struct TTargetKind;

class TConversionEngine : public TComponent {
public:
    // Creates the components with their settings at creation; a missing codec library raises its message.
    explicit TConversionEngine(TForm1& AForm);
    // Stops what runs and waits for it: the components' threads call into the engine until they are gone.
    ~TConversionEngine() override;

    TForm1& Form;

    TWaveIn* WaveIn1 = nullptr;
    TVorbisIn* VorbisIn1 = nullptr;
    TFLACIn* FLACIn1 = nullptr;
    TOpusIn* OpusIn1 = nullptr;
    TFFmpegIn* FFmpegIn1 = nullptr;
    TMP3ToWav* MP3ToWav1 = nullptr;
    TRateConverter* RateConverter1 = nullptr;
    TSampleConverter* SampleConverter1 = nullptr;
    TSampleConverter* SampleConverter2 = nullptr;
    TMSConverter* MSConverter1 = nullptr;
    TLoudnessMeter* LoudnessMeter1 = nullptr;
    TGainConverter* GainConverter1 = nullptr;
    // Takes the first pass of an adjusted volume, which writes nothing.
    TDiscardOut* DiscardOut1 = nullptr;
    TWaveOut* WaveOut1 = nullptr;
    TMP3Out* MP3Out1 = nullptr;
    TVorbisOut* VorbisOut1 = nullptr;
    TFLACOut* FLACOut1 = nullptr;
    TOpusOut* OpusOut1 = nullptr;
    TM4AOut* M4AOut1 = nullptr;
    // Every target's output, in the order of the target table.
    std::vector<TAudioFileOut*> TargetOutputs;

    // The route of the row being converted (its staging included); kept after its end until the next row
    // starts or the job ends.
    std::unique_ptr<TRowRoute> Route;
    // What the engine says while a row fails to start; by default the window's message box.
    std::function<void(const std::string&)> OnMessage;

    // Gives the components the settings Other's hold (the option pages set the first engine's).
    void CopySettingsFrom(const TConversionEngine& Other);
    // Every output's and the decoder's ends and progress reach the route; Reports off spares each worker
    // a wait for the main thread per percent.
    void WireComponents(bool Reports);

    // Starts Row's route without waiting; false when the file could not be routed (the job then ends). The
    // window model says which pass it runs (TForm1::PassOf); First runs the measuring pass, which writes
    // nothing.
    bool RouteRow(int32_t Row, bool FirstPass = false);
    // Whether a component runs or the route has not ended yet.
    bool Running() const;
    // How much of the running row's route is done, 0 to 1; its stages count alike.
    double RouteFraction() const;
    void StopComponents();
    // The decoder's end of run, on the main thread.
    void DecoderEnded(bool Success);
    // Hands a stage that ended without telling (the decoder's error path) to the route.
    void NoticeSilentStageEnds();
    // A stage run by Runner ended, well or with Failure: the next stage or the route's end.
    void StageEnded(TComponent* Runner, const std::string* Failure = nullptr);
    // Shows the running row's percentage as Output reports it.
    void ShowOutputProgress(const TAudioOutput* Output);
    void ShowDecoderProgress();
    // Discards a route cut short by the window's end.
    void DiscardRoute();

private:
    bool OutputRefused(TRowRoute& ARoute);
    void LayRoute(const TTargetKind& Target, TAudioFileOut& Output);
    // The output that runs a stage of Runner other than the decoder; Target for the target's stage.
    TAudioFileOut& StageOutput(TStageRunner Runner, TAudioFileOut& Target) const;
    // The stages of the route's pass alone.
    void KeepPassStages();
    // Every output a stage may run on: the targets' and the discarding one.
    std::vector<TAudioFileOut*> FRunners;
    void StartPlannedStage(const TPlannedStage& Stage, const TSourceKind& Kind, const TTargetKind& Target,
                           TAudioFileOut& Output);
    void StartDecodeStage(bool ToStaging);
    TSignal AnnouncedSignal(const TSourceKind& Kind);
    void BuildConverterChain(TAudioInput* Source, const std::vector<TPlannedConverter>& Converters);
    void ReadStaging();
    // At a stage's end, what its decoding source delivered (conversion_engine_audio.cpp): the damage it
    // skipped is counted; false, the route ended failed, when it announced audio and gave none.
    bool StageDeliveredAudio(TComponent* Runner);
    // The last stage ended well: the route ends done, noting the damage skipped, or failed for it.
    void EndRouteWell();
    void SetRowStatus(const std::string& Text);
    // Ends the route with State for Reason (First and Second fill its text's blanks): its output handed
    // to the commit queue or removed, its row given the outcome.
    void EndRoute(TRowState State, TRowReason Reason = TRowReason::None, std::string First = {},
                  const std::string& Second = {});
    bool AnyBusy() const;
    void WaitForComponents();
    // The last of the chain BuildConverterChain laid, which the stage's output reads.
    TAudioInput* FChainEnd = nullptr;
    TAudioFileOut& OutputOf(const TTargetKind& Target) const;
    // Calls handed to the main thread check it, so none runs into an engine that is gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
