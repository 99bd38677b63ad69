// The shells' completion scripts: bash completes options, shortened ones and each choice of a value as the
// program takes them; zsh and fish name every option with its values.
#include "cli/cli_options.h"
#include "cli/completions.h"
#include "support/external_program.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// What bash's completion function offers for the words of a command line, the last being completed.
std::string BashOffers(const TScratchDir& Scratch, const std::string& Words) {
    const std::string script = CompletionScript("bash");
    const std::string file =
        Scratch.Write("completion.bash", std::vector<uint8_t>(script.begin(), script.end()));
    const std::string out = Scratch.Path("offers");
    const std::string command = "source '" + file + "' && COMP_WORDS=(" + Words +
                                ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _quillaphonetix_cli && "
                                "printf '%s\\n' \"${COMPREPLY[*]}\" > '" +
                                out + "'";
    EXPECT_EQ(RunProgram({FindProgram("bash"), "-c", command}), 0) << command;
    std::ifstream in(out);
    std::string offers;
    std::getline(in, offers);
    return offers;
}

TEST(Completions, BashCompletesOptionsAndTheirValues) {
    TScratchDir scratch;
    const std::pair<std::string, std::string> table[] = {
        {"quillaphonetix-cli --bitr", "--bitrate"},
        {"quillaphonetix-cli --ogg-m", "--ogg-max --ogg-min"},
        {"quillaphonetix-cli -f ''", "wav mp3 ogg flac opus m4a"},
        {"quillaphonetix-cli --format o", "ogg opus"},
        {"quillaphonetix-cli --report ''", "text jsonl"},
        {"quillaphonetix-cli --existing r", "replace rename"},
        {"quillaphonetix-cli --title ''", ""},
    };
    for (const auto& [words, offers] : table)
        EXPECT_EQ(BashOffers(scratch, words), offers) << words;
    // A word not starting with "-" is a file.
    scratch.Write("song.wav", {});
    EXPECT_EQ(BashOffers(scratch, "quillaphonetix-cli '" + scratch.Path("so") + "'"),
              scratch.Path("song.wav"));
}

TEST(Completions, ZshAndFishNameEveryOptionWithItsValues) {
    const std::string zsh = CompletionScript("zsh");
    const std::string fish = CompletionScript("fish");
    EXPECT_EQ(zsh.rfind("#compdef quillaphonetix-cli\n", 0), 0u);
    for (const TOptionSpec& spec : OptionSpecs()) {
        EXPECT_NE(zsh.find(spec.Long), std::string::npos) << spec.Long;
        EXPECT_NE(fish.find(" -l " + spec.Long.substr(2) + " "), std::string::npos) << spec.Long;
    }
    EXPECT_NE(
        zsh.find(
            "'(-f --format)'{-f,--format}'[target format (default wav)]:FORMAT:(wav mp3 ogg flac opus m4a)'"),
        std::string::npos)
        << zsh;
    EXPECT_NE(fish.find("complete -c quillaphonetix-cli -s f -l format -x -a 'wav mp3 ogg flac opus m4a' -d"),
              std::string::npos)
        << fish;
    EXPECT_NE(fish.find("-l output-dir -r -F"), std::string::npos) << fish;
    // A shell without a script gets none; the shells that are there read theirs.
    EXPECT_EQ(CompletionScript("tcsh"), "");
    if (const std::string program = FindProgram("zsh"); !program.empty()) {
        TScratchDir scratch;
        const std::string file =
            scratch.Write("_quillaphonetix-cli", std::vector<uint8_t>(zsh.begin(), zsh.end()));
        EXPECT_EQ(RunProgram({program, "-n", file}), 0);
    }
    if (const std::string program = FindProgram("fish"); !program.empty()) {
        TScratchDir scratch;
        const std::string file = scratch.Write("c.fish", std::vector<uint8_t>(fish.begin(), fish.end()));
        EXPECT_EQ(RunProgram({program, "--no-execute", file}), 0);
    }
}

} // namespace
