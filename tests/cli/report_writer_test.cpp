// The report's lines as text and as JSON, what --errors-only keeps, the summary, and the lines a closed
// standard output would have lost.
#include "cli/report_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The outcome comes first here although it is the third member of the entry, so that a row can
// leave out the reason, warnings and seconds. The braces fill the entry by position, so a member
// added or moved in it has to be matched here.
TReportEntry Entry(TReportOutcome Outcome, std::string Source, std::string Output, std::string Reason = {},
                   std::vector<std::string> Warnings = {}, double Seconds = 0) {
    return {std::move(Source), std::move(Output), Outcome, std::move(Reason), std::move(Warnings), Seconds};
}

TEST(ReportWriter, TextAndJsonLines) {
    // Each row gives one entry with its expected text and its expected JSON. An empty output or
    // reason becomes null in JSON, seconds are rounded to three decimals (1.23456 gives 1.235),
    // and Exists and Skipped both read "skipped". In the text form each warning follows on a line
    // of its own that repeats the source.
    const struct {
        TReportEntry Entry;
        std::string Text;
        std::string Json;
    } table[] = {
        {Entry(TReportOutcome::Done, "a.wav", "out/a.ogg", {}, {}, 1.23456), "done a.wav -> out/a.ogg",
         R"({"source":"a.wav","output":"out/a.ogg","outcome":"done","reason":null,"warnings":[],"seconds":1.235})"},
        {Entry(TReportOutcome::Planned, "a.wav", "out/a (2).ogg"), "would convert a.wav -> out/a (2).ogg",
         R"({"source":"a.wav","output":"out/a (2).ogg","outcome":"planned","reason":null,"warnings":[],"seconds":0.000})"},
        {Entry(TReportOutcome::Exists, "a.wav", "out/a.ogg", "out/a.ogg exists"),
         "skipped a.wav: out/a.ogg exists",
         R"({"source":"a.wav","output":"out/a.ogg","outcome":"skipped","reason":"out/a.ogg exists","warnings":[],"seconds":0.000})"},
        {Entry(TReportOutcome::Skipped, "x.txt", "", "not a .wav file"), "skipped x.txt: not a .wav file",
         R"({"source":"x.txt","output":null,"outcome":"skipped","reason":"not a .wav file","warnings":[],"seconds":0.000})"},
        // Quotes, backslashes and controls escaped for each; a byte that is not UTF-8 as U+DC00 plus it.
        {Entry(TReportOutcome::Failed, "q\"b\\\n\x01\xff\xc3\xa9.wav", "o.wav", "bad\theader",
               {"w1", "w\"2"}),
         "failed q\"b\\\\\\n\\x01\\xff\xc3\xa9.wav: bad\\theader\nwarning q\"b\\\\\\n\\x01\\xff\xc3\xa9.wav: "
         "w1\n"
         "warning q\"b\\\\\\n\\x01\\xff\xc3\xa9.wav: w\"2",
         "{\"source\":\"q\\\"b\\\\\\n\\u0001\\udcff\xc3\xa9.wav\",\"output\":\"o.wav\",\"outcome\":"
         "\"failed\","
         "\"reason\":\"bad\\theader\",\"warnings\":[\"w1\",\"w\\\"2\"],\"seconds\":0.000}"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(TReportWriter::TextLine(c.Entry), c.Text);
        EXPECT_EQ(TReportWriter::JsonLine(c.Entry), c.Json);
    }
}

TEST(ReportWriter, ErrorsOnlySummaryAndClosedLines) {
    std::ostringstream lines, errors;
    // With the fourth argument true, the two Done entries leave no line, while Failed and Exists
    // do. All four still count, hence "2 converted" in the summary, where 21.64 is shown as 21.6.
    TReportWriter writer(lines, errors, TReportFormat::Text, true, false);
    writer.Write(Entry(TReportOutcome::Done, "a.wav", "a.ogg"));
    writer.Write(Entry(TReportOutcome::Failed, "b.wav", "b.ogg", "aborted"));
    writer.Write(Entry(TReportOutcome::Exists, "c.wav", "c.ogg", "c.ogg exists"));
    writer.Write(Entry(TReportOutcome::Done, "d.wav", "d.ogg"));
    EXPECT_EQ(lines.str(), "failed b.wav: aborted\nskipped c.wav: c.ogg exists\n");
    EXPECT_EQ(writer.Summary(21.64), "2 converted, 1 failed, 1 skipped in 21.6 s");
    // Both writers share this stream, so it has to be empty here for the exact comparison after
    // the second writer to hold only that writer's lines.
    EXPECT_EQ(errors.str(), "");

    // Once the lines cannot be written, they go with the errors, as text.
    lines.setstate(std::ios::badbit);
    TReportWriter closed(lines, errors, TReportFormat::JsonLines, false, true);
    closed.Write(Entry(TReportOutcome::Planned, "e.wav", "e.ogg"));
    closed.Write(Entry(TReportOutcome::Failed, "f.wav", "f.ogg", "aborted"));
    EXPECT_EQ(errors.str(), "would convert e.wav -> e.ogg\nfailed f.wav: aborted\n");
    // The planned entry is counted as "to convert", and the 3 seconds passed in do not appear in
    // this form of the summary.
    EXPECT_EQ(closed.Summary(3), "1 to convert, 1 failed, 0 skipped");
}

} // namespace
