#include "app/row_reasons.h"

#include <array>

namespace {

// In the order of TRowReason; "%1" and "%2" stand for the first and second value.
constexpr std::array<const char*, 14> Texts{{
    "",
    "The file is of no kind this program converts.",
    "The conversion was aborted.",
    "the source changed while it was converted",
    "Exists",
    "The output file \"%1\" is the source file itself; it is not converted.",
    "The output file \"%1\" is the source of the row \"%2\"; it is not replaced.",
    "Cannot create folder \"%1\". %2",
    "The converted file could not be saved as \"%1\": %2",
    "%1",
    "written as %1",
    "no audio could be decoded from %1",
    "%1",
    "no album gain: %1",
}};

} // namespace

std::string DamagedFramesText(int64_t Frames) {
    return std::to_string(Frames) + (Frames == 1 ? " damaged frame skipped" : " damaged frames skipped");
}

std::string ReasonText(TRowReason Reason, const std::string& First, const std::string& Second) {
    const std::string text = Texts.at(static_cast<size_t>(Reason));
    std::string filled;
    // One pass, so that a value holding "%2" is not filled in again.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            filled += text[i + 1] == '1' ? First : Second;
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}
