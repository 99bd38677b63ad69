// The progress line's text for given figures and widths, and the escaping that keeps a file on one line.
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TProgressFigures Figures(double Done, double Elapsed, std::vector<TProgressFigures::TRunningFile> Running) {
    TProgressFigures figures;
    figures.FilesFinished = 1;
    figures.FilesToConvert = 4;
    figures.AudioSeconds = 600;
    figures.AudioSecondsDone = Done;
    figures.ElapsedSeconds = Elapsed;
    figures.Running = std::move(Running);
    return figures;
}

TEST(ProgressLine, FiguresNamesAndWidths) {
    const std::vector<TProgressFigures::TRunningFile> two{{"first song.wav", 80}, {"b.mp3", 3}};
    const struct {
        TProgressFigures Figures;
        size_t Width;
        std::string Line;
    } table[] = {
        // 150 of 600 s in 12 s: 12.5 times real time, 450 s of audio left take 36 s.
        {Figures(150, 12, two), 80, "[1/4] 25% 12.5x 0:36 left: first song.wav 80%, b.mp3 3%"},
        // Too early for a speed.
        {Figures(3, 0.2, two), 80, "[1/4] 0%: first song.wav 80%, b.mp3 3%"},
        {Figures(0, 5, two), 80, "[1/4] 0%: first song.wav 80%, b.mp3 3%"},
        // Slow: hours left, two decimals.
        {Figures(6, 60, {}), 80, "[1/4] 1% 0.10x 1:39:00 left"},
        {Figures(599.9, 1, {}), 80, "[1/4] 99% 600x 0:01 left"},
        {Figures(600, 4, {}), 80, "[1/4] 100% 150x 0:00 left"},
        // Narrower: the last name goes, then the first is cut, then the line itself.
        {Figures(150, 12, two), 50, "[1/4] 25% 12.5x 0:36 left: first song.wav 80%"},
        {Figures(150, 12, two), 40, "[1/4] 25% 12.5x 0:36 left: first... 80%"},
        {Figures(150, 12, two), 34, "[1/4] 25% 12.5x 0:36 left"},
        {Figures(150, 12, two), 20, "[1/4] 25% 12.5x ..."},
        {Figures(150, 12, two), 1, ""},
        {Figures(150, 12, two), 0, ""},
        // A name's control characters are escaped, and the width counts characters, not bytes.
        {Figures(0, 0, {{"a\nb\033[2J.wav", 1}}), 80, "[1/4] 0%: a\\nb\\x1b[2J.wav 1%"},
        {Figures(0, 0, {{"čaj čaj čaj čaj.ogg", 1}}), 27, "[1/4] 0%: čaj čaj ča... 1%"},
    };
    for (const auto& c : table) {
        const std::string line = ProgressLine(c.Figures, c.Width);
        EXPECT_EQ(line, c.Line) << c.Width;
        EXPECT_LT(DisplayWidth(line), std::max<size_t>(c.Width, 1)) << line;
    }
}

TEST(TerminalText, EscapesWhatWouldBreakOrMoveTheLine) {
    const std::pair<std::string, std::string> table[] = {
        {"plain name.wav", "plain name.wav"},
        {"two\nlines.wav", "two\\nlines.wav"},
        {"cr\r\ttab", "cr\\r\\ttab"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"},
        {"esc\033[31mdel\x7f", "esc\\x1b[31mdel\\x7f"},
        // U+0085 and U+009B, controls in the C1 range; U+00A0 and "é" are printable.
        {"nel\xc2\x85"
         "csi\xc2\x9b"
         "nbsp\xc2\xa0"
         "é",
         "nel\\xc2\\x85csi\\xc2\\x9bnbsp\xc2\xa0"
         "é"},
        // A byte that starts no valid sequence stays as it is.
        {"latin1 \xe9.wav", "latin1 \xe9.wav"},
    };
    for (const auto& [text, escaped] : table)
        EXPECT_EQ(EscapedForLine(text), escaped) << escaped;
}

TEST(TerminalText, FitsWithoutSplittingCharacters) {
    EXPECT_EQ(DisplayWidth("čaj"), 3u);
    EXPECT_EQ(FittedToWidth("čajovna", 7), "čajovna");
    EXPECT_EQ(FittedToWidth("čajovna", 6), "čaj...");
    EXPECT_EQ(FittedToWidth("čajovna", 2), "ča");
    EXPECT_EQ(FittedToWidth("čajovna", 0), "");
}

} // namespace
