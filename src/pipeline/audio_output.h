// The outputs of the pipeline: TAudioOutput with its run control (start, stop, status, progress, end of run,
// errors), TAudioStreamedOutput (writes a caller's stream) and TAudioFileOut, the base of the file writers.
#pragma once

#include "pipeline/audio_input.h"
#include "pipeline/audio_thread.h"
#include "pipeline/swap_lock.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

enum TOutputStatus { osBusy = 0, osSuspended = 1, osIdle = 2 };
enum TFileOutputMode { foRewrite = 0, foAppend = 1 };

using TOutputDoneEvent = std::function<void(TComponent* Sender)>;
using TOutputProgressEvent = std::function<void(TComponent* Sender)>;
// E lives only for the duration of the call.
using TThreadExceptionEvent = std::function<void(TComponent* Sender, const std::exception& E)>;

class TAudioOutput : public TComponent {
public:
    explicit TAudioOutput(TComponent* AOwner);
    ~TAudioOutput() override;

    TAudioInput* Input() const noexcept { return FInput.Get(); }
    virtual void SetInput(TAudioInput* Value);
    bool SuspendWhenIdle() const noexcept { return FWorker->SuspendWhenIdle.load(); }
    void SetSuspendWhenIdle(bool Value) { FWorker->SuspendWhenIdle = Value; }

    // Runs on the caller's thread; raises only "Component is Busy" and "Input is not assigned". Any other
    // failure of the start reaches OnThreadException on this thread and leaves the output idle.
    void StartOutput();
    // The run ends at the worker's next pass, like the end of the data (the destination is closed, OnDone).
    void StopOutput();
    TOutputStatus OutputStatus() const;
    // Percent of the direct Input delivered; -1 when its Size is -1.
    int32_t ProgressPercent() const;
    void FinishRun();
    void HandleRunError(const std::exception& E);

    bool Busy() const noexcept { return FBusy.load(); }
    // Whether the worker is suspended (between runs when SuspendWhenIdle is true).
    bool WorkerSuspended() const { return FWorker->Suspended(); }

    void Notification(TComponent* AComponent, TOperation Operation) override;

    TOutputDoneEvent OnDone;
    TOutputProgressEvent OnProgress;
    TThreadExceptionEvent OnThreadException;

protected:
    friend class TAudioThread;

    // One pass: returns true at once while Active is false; false without reading when Abort is true or
    // the data has ended; otherwise reads one chunk (ReadInput) and writes it, and returns true.
    virtual bool WriteNextChunk(bool Abort) = 0;
    // Finishes the destination, releases what PrepareOutput acquired and ends the input's run. May be called
    // again after it failed (by the error path), so it must tolerate a second call.
    virtual void CloseOutput() = 0;
    // Opens the destination, begins the input's run, checks its parameters and writes any header; raises to
    // refuse the run after releasing what it acquired.
    virtual void PrepareOutput() = 0;

    // One ReadData of Input under the swap lock.
    int32_t ReadInput(uint8_t* Buffer, int32_t Count) { return FInput.Read(Buffer, Count); }

    // Ends the worker and waits for it (serving the main thread's calls meanwhile); a run still going is
    // closed without OnDone. Every concrete output calls this first in its destructor, so the worker never
    // runs into a half-destroyed object.
    void TerminateWorker();

    std::atomic<bool> FActive{false};
    std::atomic<bool> FBusy{false};
    int32_t LastProgress = 0;
    mutable TInputLink FInput;

private:
    std::unique_ptr<TAudioThread> FWorker;
};

class TAudioStreamedOutput : public TAudioOutput {
public:
    using TAudioOutput::TAudioOutput;

    // Writes AStream instead of the file; nothing (null) returns the output to its file. The stream stays
    // the caller's.
    void AssignOutputStream(TStream* AStream) {
        FStream = AStream;
        FStreamAssigned = AStream != nullptr;
    }
    TStream* Stream() const noexcept { return FStream; }
    bool StreamAssigned() const noexcept { return FStreamAssigned; }

protected:
    TStream* FStream = nullptr;
    bool FStreamAssigned = false;
};

// The sample sizes, channel counts and rates an output takes: declared once by the output, checked once by
// the start of its run, and read by whoever plans what reaches it.
struct TAcceptedInput {
    TAcceptedInput(std::vector<int32_t> ABits = {}, int32_t AMaxChannels = 0, std::string ARefusal = {})
        : Bits(std::move(ABits)), MaxChannels(AMaxChannels), Refusal(std::move(ARefusal)) {}

    // Empty: any size.
    std::vector<int32_t> Bits;
    // 1 to MaxChannels; 0: any count (the output refuses what it cannot write itself).
    int32_t MaxChannels = 0;
    // The refusal's text; unless it ends a sentence, "; the input has B-bit samples in N channels" follows.
    std::string Refusal;

    // MinRate to MaxRate Hz (0: no bound), or only the listed rates when Rates is not empty.
    int32_t MinRate = 0;
    int32_t MaxRate = 0;
    std::vector<int32_t> Rates;
    // The rate refusal's text; "; the input has N Hz" follows.
    std::string RateRefusal;

    bool TakesBits(int32_t Value) const;
    bool TakesChannels(int32_t Value) const {
        return MaxChannels == 0 || (Value >= 1 && Value <= MaxChannels);
    }
    bool TakesRate(int32_t Value) const;
    // The rate taken nearest to Value (the higher of two as near): what a rate converter before the output
    // makes of a rate the output does not take.
    int32_t NearestRate(int32_t Value) const;
    // Raises EAudioException with the refusal when the input is not taken.
    void Check(int32_t InputBits, int32_t InputChannels, int32_t InputRate) const;
};

class TAudioFileOut : public TAudioStreamedOutput {
public:
    using TAudioStreamedOutput::TAudioStreamedOutput;

    // What the output takes; by default anything, the output refusing what it cannot write itself.
    virtual TAcceptedInput AcceptedInput() const { return {}; }

    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(const std::string& Value) {
        if (!Busy())
            FFileName = Value;
    }
    TFileOutputMode FileMode() const noexcept { return FFileMode; }
    // An output that cannot append keeps this base setter, which always stores foRewrite.
    virtual void SetFileMode(TFileOutputMode Value);

protected:
    // The start of every file output's run, in one order: CheckSetup, the input's run begun, CheckInput,
    // OpenDestination, ConfigureRun. A failure in any step undoes the start: UndoStart releases what the
    // steps acquired (the input's run included), a file the start created is removed, and the error goes on.
    void PrepareOutput() final;
    // Before the input's run begins: what needs neither the input nor the destination.
    virtual void CheckSetup() {}
    // Right after the input's run began and AcceptedInput was checked (from here UndoStart must end it):
    // refuses what else cannot be written.
    virtual void CheckInput(TAudioInput&) {}
    // Opens the destination; sets Created when it made a file that a failed start must not leave behind.
    // By default the assigned stream, else the file FileName created anew (CreateDestination).
    virtual void OpenDestination(bool& Created);
    // Sets the run up over the open destination: the encoder, the header.
    virtual void ConfigureRun(TAudioInput& Input) = 0;
    // Releases whatever the steps acquired so far, the input's run last.
    virtual void UndoStart() = 0;

    // The assigned stream, else the file FileName created anew (an existing one replaced) with exclusive
    // access into File, setting Created. Raises "File name is not assigned." without a stream or a name.
    TStream* CreateDestination(std::unique_ptr<TStream>& File, bool& Created);
    // Drops the run's destination, closing the file the run opened.
    void ReleaseDestination() noexcept;
    // Ends the input's run once, when PrepareOutput began it; may raise, so it comes last in a release.
    void EndInputRun();
    // Runs Finish, then Release whatever Finish did; the first error of the two goes on. The shape of every
    // CloseOutput that completes a file before it lets go of it.
    template <typename TFinish, typename TRelease>
    static void FinishThenRelease(TFinish&& Finish, TRelease&& Release) {
        std::exception_ptr error;
        try {
            Finish();
        } catch (...) {
            error = std::current_exception();
        }
        try {
            Release();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
    }
    // Reads one chunk into Block behind the part of a frame kept from the last chunk, hands the whole frames
    // at Block's start to Take(Frames) and keeps the rest of a frame for the next call: an input may hand
    // out pieces that end inside a frame. False, taking nothing, when the input has no more data.
    template <typename TTakeFrames>
    bool ReadWholeFrames(std::span<uint8_t> Block, int32_t FrameBytes, TTakeFrames&& Take) {
        const int32_t n = ReadInput(Block.data() + FCarry, static_cast<int32_t>(Block.size()) - FCarry);
        if (n <= 0)
            return false;
        const int32_t bytes = FCarry + n;
        const int32_t frames = bytes / FrameBytes;
        if (frames > 0)
            Take(frames);
        FCarry = bytes - frames * FrameBytes;
        if (FCarry > 0)
            std::memmove(Block.data(), Block.data() + (bytes - FCarry), static_cast<size_t>(FCarry));
        return true;
    }

    std::string FFileName;
    TFileOutputMode FFileMode = foRewrite;
    // The run's destination (the assigned stream or FFile), from OpenDestination until the run is released.
    TStream* FDestination = nullptr;
    std::unique_ptr<TStream> FFile;
    // Whether the input's run was begun and is still to be ended.
    bool FReading = false;
    // Bytes of a partial frame kept at the start of the block ReadWholeFrames reads into.
    int32_t FCarry = 0;
};
