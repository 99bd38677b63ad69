// A target added through the table alone: its radio button, its format name, its output's declared input
// planned for, its files named by its extension, and its run ending the row like any other.
#include "job_fixture.h"

#include "app/option_items.h"
#include "app/target_kinds.h"
#include "pipeline/audio_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Writes the samples as they come, headerless; takes 16-bit mono only, so the plan must widen and downmix.
class TRawOut : public TAudioFileOut {
public:
    using TAudioFileOut::TAudioFileOut;
    ~TRawOut() override { TerminateWorker(); }
    TAcceptedInput AcceptedInput() const override {
        return {{16}, 1, "The raw writer takes 16-bit samples in one channel"};
    }

protected:
    void ConfigureRun(TAudioInput&) override {}
    void UndoStart() override { Release(); }
    bool WriteNextChunk(bool Abort) override {
        if (!FActive)
            return true;
        if (Abort)
            return false;
        const int32_t n = ReadInput(FBlock.data(), static_cast<int32_t>(FBlock.size()));
        if (n <= 0)
            return false;
        FDestination->WriteBuffer(FBlock.data(), n);
        return true;
    }
    void CloseOutput() override { Release(); }

private:
    void Release() {
        ReleaseDestination();
        EndInputRun();
    }
    std::array<uint8_t, 4096> FBlock{};
};

TAudioFileOut* CreateRawOut(TComponent& Owner) {
    auto* output = new TRawOut(&Owner);
    output->SetName("RawOut1");
    output->SetSuspendWhenIdle(true);
    return output;
}

// Added before the window is made, as a format of its own would be.
struct TRawTargetAdded {
    TRawTargetAdded() {
        static const bool added = [] {
            AddTargetKind({"raw", "Raw", CreateRawOut});
            return true;
        }();
        (void)added;
    }
};

class TargetTableTest : private TRawTargetAdded, public TJobTest {};

TEST_F(TargetTableTest, AnAddedTargetIsChosenAndConvertedLikeTheProgramsOwn) {
    const int32_t position = TargetKindIndex("raw");
    ASSERT_GE(position, 0);
    EXPECT_EQ(OutputFormatItems()[static_cast<size_t>(position)].Caption, "Raw");
    ASSERT_EQ(Form->OutputFormatGroup.Buttons().size(), TargetKinds().size());
    TRadioButton& raw = Form->FormatRadio("raw");
    EXPECT_EQ(raw.Caption(), "Raw");
    EXPECT_NE(TargetNames(", ").find("m4a, raw"), std::string::npos);

    raw.Click();
    AddRow(MakeWav("tone.wav", 2, 22050, 8, 0.5));
    Convert();
    EXPECT_EQ(Row(0).State, TRowState::Done) << Row(0).ErrorText;
    EXPECT_EQ(Statuses(0).back(), "Done");
    // 8-bit stereo in, 16-bit mono out at the source's rate: two bytes a frame.
    std::ifstream file(Out("tone.raw"), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NEAR(static_cast<double>(bytes.size()), 22050 * 0.5 * 2, 4);
    // Still the tone: every sign change of a 440 Hz sine, twice a period.
    int32_t crossings = 0;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto sample = [&](size_t At) {
            return static_cast<int16_t>(static_cast<uint8_t>(bytes[At]) |
                                        (static_cast<uint8_t>(bytes[At + 1]) << 8));
        };
        crossings += (sample(i - 2) < 0) != (sample(i) < 0);
    }
    EXPECT_NEAR(crossings / 0.5, 880, 60);
}

} // namespace
