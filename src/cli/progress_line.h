// The progress line the command line keeps on a terminal: how much of the audio to convert is done, the
// speed against real time, the time left and the files converting now, fitted to the terminal's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TProgressFigures {
    int32_t FilesFinished = 0;
    int32_t FilesToConvert = 0;
    // Seconds of audio: of every file to convert, and of what is converted so far.
    double AudioSeconds = 0;
    double AudioSecondsDone = 0;
    // Seconds since the conversions started.
    double ElapsedSeconds = 0;
    struct TRunningFile {
        std::string Name;
        int32_t Percent = 0;
    };
    std::vector<TRunningFile> Running;
};

// "[1/4] 37% 12.5x 0:42 left: a.wav 80%, b.wav 3%": the speed and the time left once a little has been
// converted; names escaped, the last ones dropped and the first one cut to fit. At most Width - 1 columns,
// so that the terminal never wraps it.
std::string ProgressLine(const TProgressFigures& Figures, size_t Width);
