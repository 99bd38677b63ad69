/*
 * Runs an output around its worker thread: a start prepares the destination on the caller's thread
 * and then resumes the worker, whose passes end in FinishRun or HandleRunError. FBusy spans the
 * whole run, while FActive tells the passes whether there is data to move. The file output adds a
 * fixed start sequence that undoes itself on failure, with a check of the input's format against
 * what the output accepts.
 */
#include "pipeline/audio_output.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

TAudioOutput::TAudioOutput(TComponent* AOwner)
    : TComponent(AOwner), FInput(this), FWorker(std::make_unique<TAudioThread>(this)) {
    FWorker->ErrorHandler = [](TAudioOutput* Output, const std::exception& E) { Output->HandleRunError(E); };
}

TAudioOutput::~TAudioOutput() {
    TerminateWorker();
}

void TAudioOutput::TerminateWorker() {
    // A worker that was never started has nothing to wait for; one that has finished is only
    // joined.
    if (!FWorker->Started() || FWorker->Finished()) {
        if (FWorker->Started())
            FWorker->WaitFor();
        return;
    }
    // Set before the resume, so that a suspended worker finds the request when it wakes and leaves
    // its loop.
    FWorker->TerminateRequest = true;
    FWorker->Resume();
    FWorker->WaitFor();
    if (Busy()) {
        // Destroyed during a run: close the destination so what was written is complete, without OnDone.
        FActive = false;
        try {
            CloseOutput();
        } catch (...) {
        }
        FBusy = false;
    }
}

void TAudioOutput::SetInput(TAudioInput* Value) {
    FInput.Replace(Value, Busy());
}

void TAudioOutput::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == Input())
        SetInput(nullptr);
    TComponent::Notification(AComponent, Operation);
}

void TAudioOutput::StartOutput() {
    if (Busy())
        throw EAudioException("Component is Busy");
    if (Input() == nullptr)
        throw EAudioException("Input is not assigned");
    FInput.SwapLock().ForceFree();
    try {
        PrepareOutput();
        // Set only after PrepareOutput succeeded: a refused start reaches HandleRunError while
        // still idle, so CloseOutput is not called for it. The old stop request is cleared before
        // FActive lets a worker that is already awake move data.
        FBusy = true;
        FWorker->StopRequest = false;
        FActive = true;
        // Also covers a worker that is just about to suspend: the resume is kept for it.
        FWorker->Resume();
    } catch (const std::exception& E) {
        HandleRunError(E);
    }
}

void TAudioOutput::StopOutput() {
    FWorker->StopRequest = true;
    FWorker->Wake();
}

TOutputStatus TAudioOutput::OutputStatus() const {
    // A worker suspended between runs still counts as idle; osSuspended is for a suspended worker
    // within a run.
    if (!Busy())
        return osIdle;
    return FWorker->Suspended() ? osSuspended : osBusy;
}

int32_t TAudioOutput::ProgressPercent() const {
    const TInputLink::TProgress input = FInput.Progress();
    if (input.Size == -1)
        return -1;
    // Guards the division below; otherwise Position 2 of Size 3 is 66.67 and gives 67.
    if (input.Size == 0)
        return 0;
    return static_cast<int32_t>(
        RoundHalfEven(static_cast<double>(input.Position) / static_cast<double>(input.Size) * 100.0));
}

void TAudioOutput::FinishRun() {
    if (!Busy())
        return;
    FActive = false;
    CloseOutput();
    // Cleared only after the close: if CloseOutput raises, the output is still busy and
    // HandleRunError closes it a second time.
    FBusy = false;
}

void TAudioOutput::HandleRunError(const std::exception& E) {
    FInput.SwapLock().ForceFree();
    // Errors of the clean-up are swallowed, so the handler below gets E, the error that ended the
    // run.
    if (OutputStatus() != osIdle) {
        try {
            if (TAudioInput* input = Input())
                input->UnlockChain();
        } catch (...) {
        }
        try {
            CloseOutput();
        } catch (...) {
        }
    }
    FActive = false;
    FBusy = false;
    if (OnThreadException)
        OnThreadException(this, E);
}

void TAudioFileOut::PrepareOutput() {
    TAudioInput& input = *Input();
    bool created = false;
    // Bytes of a partial frame left from an earlier run would shift the samples of this one.
    FCarry = 0;
    try {
        CheckSetup();
        // The input's run begins, and is checked, before the destination is opened: a refused input leaves
        // no file behind, and a source that is the destination itself holds its file and is refused rather
        // than emptied.
        input.BeginReading();
        // Set only once BeginReading returned, so EndInputRun does not end a run that failed to
        // begin.
        FReading = true;
        AcceptedInput().Check(input.BitsPerSample(), input.Channels(), input.SampleRate());
        CheckInput(input);
        OpenDestination(created);
        ConfigureRun(input);
    } catch (...) {
        UndoStart();
        // A file made for a run that never started holds nothing worth keeping.
        if (created) {
            std::error_code ignored;
            std::filesystem::remove(FileName(), ignored);
        }
        throw;
    }
}

bool TAcceptedInput::TakesBits(int32_t Value) const {
    return Bits.empty() || std::find(Bits.begin(), Bits.end(), Value) != Bits.end();
}

bool TAcceptedInput::TakesRate(int32_t Value) const {
    if (!Rates.empty())
        return std::find(Rates.begin(), Rates.end(), Value) != Rates.end();
    return (MinRate == 0 || Value >= MinRate) && (MaxRate == 0 || Value <= MaxRate);
}

int32_t TAcceptedInput::NearestRate(int32_t Value) const {
    if (TakesRate(Value))
        return Value;
    // A refused rate broke a bound that is set: with 8000 to 48000, 4000 gives 8000 and 96000
    // gives 48000.
    if (Rates.empty())
        return Value < MinRate ? MinRate : MaxRate;
    int32_t nearest = Rates.front();
    for (const int32_t rate : Rates) {
        // The subtraction is 64-bit so that it cannot overflow. For 24000 with 16000 and 32000
        // listed, both are 8000 away and 32000 wins.
        const int64_t distance = std::abs(int64_t{rate} - Value);
        const int64_t best = std::abs(int64_t{nearest} - Value);
        if (distance < best || (distance == best && rate > nearest))
            nearest = rate;
    }
    return nearest;
}

void TAcceptedInput::Check(int32_t InputBits, int32_t InputChannels, int32_t InputRate) const {
    // Size and channel count come first: when either is refused, an unfit rate is not mentioned.
    if (TakesBits(InputBits) && TakesChannels(InputChannels)) {
        if (!TakesRate(InputRate))
            throw EAudioException(RateRefusal + "; the input has " + std::to_string(InputRate) + " Hz");
        return;
    }
    if (!Refusal.empty() && Refusal.back() == '.')
        throw EAudioException(Refusal);
    throw EAudioException(Refusal + "; the input has " + std::to_string(InputBits) + "-bit samples in " +
                          std::to_string(InputChannels) + (InputChannels == 1 ? " channel" : " channels"));
}

void TAudioFileOut::OpenDestination(bool& Created) {
    FDestination = CreateDestination(FFile, Created);
}

TStream* TAudioFileOut::CreateDestination(std::unique_ptr<TStream>& File, bool& Created) {
    if (StreamAssigned())
        return Stream();
    if (FileName().empty())
        throw EAudioException("File name is not assigned.");
    File = std::make_unique<TFileStream>(FileName(), fmCreate | fmShareExclusive);
    // Set only once the stream exists, so a failed open does not make PrepareOutput delete a file
    // that was there before.
    Created = true;
    return File.get();
}

void TAudioFileOut::ReleaseDestination() noexcept {
    FDestination = nullptr;
    FFile.reset();
}

void TAudioFileOut::EndInputRun() {
    // The flag is cleared before the call, so a repeated CloseOutput does not end the input's run
    // twice, even if EndReading raised.
    if (std::exchange(FReading, false) && Input() != nullptr)
        Input()->EndReading();
}

void TAudioFileOut::SetFileMode(TFileOutputMode) {
    if (!Busy())
        FFileMode = foRewrite;
}
