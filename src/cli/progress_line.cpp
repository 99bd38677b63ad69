/*
 * Builds the progress text from one set of figures and keeps nothing between calls. The counts,
 * percentage, speed and time left come first, then the running files in order while there is room.
 * Room is measured in terminal columns with DisplayWidth, not in bytes.
 */
#include "cli/progress_line.h"

#include "cli/terminal_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Before this much has passed the speed says little.
constexpr double LeastElapsedSeconds = 0.5;
// Room a cut name keeps at least; a narrower one is dropped.
constexpr size_t LeastNameWidth = 8;

std::string Duration(double Seconds) {
    // Rounded up, so 0:00 appears only when nothing is left: 3725.2 becomes 3726 and prints as
    // 1:02:06.
    const auto total = static_cast<int64_t>(std::ceil(std::max(0.0, Seconds)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                      static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                      static_cast<long long>(total % 60));
    return text;
}

std::string Speed(double Factor) {
    char text[32];
    // Fewer decimals as the factor grows: 9.87x, 12.5x, 150x.
    std::snprintf(text, sizeof text, Factor < 10 ? "%.2fx" : Factor < 100 ? "%.1fx" : "%.0fx", Factor);
    return text;
}

} // namespace

std::string ProgressLine(const TProgressFigures& Figures, size_t Width) {
    const double fraction = Figures.AudioSeconds > 0
                                ? std::clamp(Figures.AudioSecondsDone / Figures.AudioSeconds, 0.0, 1.0)
                                : 0.0;
    // Rounded down, so 99.9% shows as 99% and 100% waits for the end.
    std::string line = "[" + std::to_string(Figures.FilesFinished) + "/" +
                       std::to_string(Figures.FilesToConvert) + "] " +
                       std::to_string(static_cast<int32_t>(std::floor(fraction * 100))) + "%";
    if (Figures.ElapsedSeconds >= LeastElapsedSeconds && Figures.AudioSecondsDone > 0) {
        // Both figures are above zero here, so neither division is by zero.
        const double speed = Figures.AudioSecondsDone / Figures.ElapsedSeconds;
        line += " " + Speed(speed) + " " +
                Duration((Figures.AudioSeconds - Figures.AudioSecondsDone) / speed) + " left";
    }

    const size_t room = Width > 0 ? Width - 1 : 0;
    std::string files;
    size_t shown = 0;
    for (const TProgressFigures::TRunningFile& file : Figures.Running) {
        const std::string separator = shown == 0 ? ": " : ", ";
        const std::string percent = " " + std::to_string(file.Percent) + "%";
        const std::string name = EscapedForLine(file.Name);
        const size_t used = DisplayWidth(line) + DisplayWidth(files) + separator.size() + percent.size();
        if (used + DisplayWidth(name) <= room) {
            files += separator + name + percent;
        } else if (shown == 0 && used + LeastNameWidth <= room) {
            // Only the first name is cut: with a Width of 80 and 30 columns used, it gets 79 - 30
            // = 49.
            files += separator + FittedToWidth(name, room - used) + percent;
        } else {
            // Stops instead of trying shorter names further on, which keeps the order.
            break;
        }
        ++shown;
    }
    // Also cuts a line whose figures alone are too wide.
    return FittedToWidth(line + files, room);
}
