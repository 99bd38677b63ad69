// What the main window does for a desktop user besides converting: "Show errors", opening the output folder
// and a done row's folder in the desktop's file manager, and values typed into the spinners' boxes.
#include "app/form1.h"
#include "app/row_outcomes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// The number typed, spaces around it allowed; nothing for any other text.
std::optional<int64_t> TypedNumber(const std::string& Text) {
    const size_t first = Text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = Text.find_last_not_of(' ');
    int64_t value = 0;
    const char* begin = Text.data() + first;
    const char* end = Text.data() + last + 1;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (at != end || error == std::errc::invalid_argument)
        return std::nullopt;
    // A number too long for the type is beyond every range, on its side.
    if (error == std::errc::result_out_of_range)
        return *begin == '-' ? INT64_MIN : INT64_MAX;
    return value;
}

// The bitrate item nearest to Value (the lower one of two as near).
int32_t NearestBitrate(const std::vector<std::string>& Items, int64_t Value) {
    int32_t best = std::stoi(Items.front());
    for (const std::string& item : Items) {
        const int32_t bitrate = std::stoi(item);
        if (std::llabs(bitrate - Value) < std::llabs(best - Value))
            best = bitrate;
    }
    return best;
}

void OpenFolder(TPlatformServices& Services, const std::string& Folder) {
    if (!Services.OpenAddress(Folder))
        Services.ShowMessage("No file manager could be started for the folder \"" + Folder + "\".");
}

} // namespace

void TForm1::ShowErrorsClick() {
    ErrorsText.SetCaption(RowOutcomesReport(ListView1.Rows()));
    ErrorsWindow.SetVisible(true);
}

void TForm1::OpenOutputFolderClick() {
    OpenFolder(Services, OutputFolderEdit.Text());
}

void TForm1::Opencontainingfolder1Click() {
    const int32_t row = ListView1.FirstSelected();
    if (row < 0 || ListView1.Row(row).State != TRowState::Done)
        return;
    OpenFolder(Services, std::filesystem::path(OutputPathOf(row)).parent_path().string());
}

void TForm1::SpinValueTyped(const TSpinButton& Spin, const std::string& Text) {
    const std::optional<int64_t> typed = TypedNumber(Text);
    if (!typed)
        return;
    // Far beyond every range either way; the differences below then cannot overflow.
    const int64_t value = std::clamp<int64_t>(*typed, -1000000, 1000000);
    const auto quality =
        static_cast<int32_t>(std::clamp<int64_t>(value, LowestMp3Quality, HighestMp3Quality));
    const int32_t bitrate = NearestBitrate(ComboBox2.Items(), value);
    const int32_t low = std::stoi(VBRMinLabel.Caption());
    const int32_t high = std::stoi(VBRMaxLabel.Caption());
    if (&Spin == &SpinButton1)
        SetQualityValue(quality);
    else if (&Spin == &SpinButton2)
        SetVBRQualityValue(quality);
    else if (&Spin == &SpinButton3)
        SetVBRRange(std::min(bitrate, high), high);
    else if (&Spin == &SpinButton4)
        SetVBRRange(low, std::max(bitrate, low));
}
