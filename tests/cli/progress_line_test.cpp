// The progress line's text for given figures and widths, and the escaping that keeps a file on one line.
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Widths as a UTF-8 terminal counts them, for the tests that need them; the program sets its own locale.
class Utf8Widths : public ::testing::Test {
protected:
    void SetUp() override {
        FEarlier = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_CTYPE, FEarlier.c_str()); }

private:
    std::string FEarlier;
};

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
        // Bytes that are not UTF-8 are escaped: a Latin-1 letter, a stray continuation, an overlong "/", a
        // surrogate, a sequence cut by the end.
        {"latin1 \xe9.wav", "latin1 \\xe9.wav"},
        {"\x80\xc0\xaf|\xed\xa0\x80|\xe6\x97", "\\x80\\xc0\\xaf|\\xed\\xa0\\x80|\\xe6\\x97"},
        {"\xf4\x90\x80\x80 past U+10FFFF", "\\xf4\\x90\\x80\\x80 past U+10FFFF"},
        {"\xf0\x9f\x8e\xb5 U+1F3B5", "\xf0\x9f\x8e\xb5 U+1F3B5"},
    };
    for (const auto& [text, escaped] : table)
        EXPECT_EQ(EscapedForLine(text), escaped) << escaped;
}

// Wide characters take two columns and combining ones none, so a line of Japanese names is as wide as it
// looks and never wraps.
TEST_F(Utf8Widths, WideAndCombiningCharactersCountTheirColumns) {
    EXPECT_EQ(DisplayWidth("日本語.wav"), 10u);
    EXPECT_EQ(DisplayWidth("e\xcc\x81t\xc3\xa9"), 3u);
    EXPECT_EQ(FittedToWidth("日本語.wav", 9), "日本語...");
    EXPECT_EQ(FittedToWidth("日本語.wav", 8), "日本...");
    EXPECT_EQ(FittedToWidth("日本語.wav", 6), "日...");
    EXPECT_EQ(FittedToWidth("日本語", 2), "日");
    EXPECT_EQ(FittedToWidth("日本語", 1), "");
    TProgressFigures figures = Figures(0, 0, {{"日本語の歌、とても長い名前.wav", 5}});
    for (const size_t width : {100u, 40u, 30u, 25u, 18u}) {
        const std::string line = ProgressLine(figures, width);
        EXPECT_LT(DisplayWidth(line), width) << line;
    }
    EXPECT_EQ(ProgressLine(figures, 30), "[1/4] 0%: 日本語の歌、... 5%");
}

TEST(TerminalText, FitsWithoutSplittingCharacters) {
    EXPECT_EQ(DisplayWidth("čaj"), 3u);
    EXPECT_EQ(FittedToWidth("čajovna", 7), "čajovna");
    EXPECT_EQ(FittedToWidth("čajovna", 6), "čaj...");
    EXPECT_EQ(FittedToWidth("čajovna", 2), "ča");
    EXPECT_EQ(FittedToWidth("čajovna", 0), "");
}

} // namespace
