// TDiscardOut: an output that pulls its input's data to the end and keeps none of it, for a pass whose
// converters only measure what flows through them.
#pragma once

#include "pipeline/audio_output.h"

#include <array>

class TDiscardOut : public TAudioFileOut {
public:
    using TAudioFileOut::TAudioFileOut;
    ~TDiscardOut() override;

protected:
    // Nothing to open: no file is made, whatever FileName says.
    void OpenDestination(bool& Created) override;
    void ConfigureRun(TAudioInput&) override {}
    void UndoStart() override;
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;

private:
    std::array<uint8_t, 16384> FBlock{};
};
