// quillaphonetix-cli: the window's conversions for scripts and servers.
#include "cli/batch_converter.h"
#include "cli/cli_options.h"
#include "cli/completions.h"
#include "cli/signal_exit.h"
#include "codecs/bindings/codec_libraries.h"

#include <clocale>
#include <cstring>
#include <iostream>
#include <langinfo.h>
#include <unistd.h>

namespace {

void RequestInterrupt() {
    TBatchConverter::InterruptRequested = true;
}

// Names are UTF-8 whatever the locale says: their widths are counted as such.
void UseUtf8Widths() {
    if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace

int main(int argc, char** argv) {
    TCliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& E) {
        std::cerr << "quillaphonetix-cli: " << E.what() << "\nTry 'quillaphonetix-cli --help'.\n";
        return 2;
    }
    if (options.Help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.Version) {
        std::cout << "quillaphonetix-cli 1.01\n";
        return 0;
    }
    if (options.Completion) {
        std::cout << CompletionScript(*options.Completion);
        return 0;
    }

    UseUtf8Widths();
    // A first signal stops the conversions as Abort does; a second one ends the program at once.
    InstallSignalHandlers(&RequestInterrupt);

    int status = 1;
    try {
        TBatchConverter converter(options, std::cout, std::cerr, !options.Quiet && ::isatty(2));
        status = converter.Run();
    } catch (const TUsageError& E) {
        std::cerr << "quillaphonetix-cli: " << E.what() << "\nTry 'quillaphonetix-cli --help'.\n";
        status = 2;
    } catch (const std::exception& E) {
        std::cerr << "quillaphonetix-cli: " << E.what() << '\n';
        status = 1;
    }
    // The converter and its components are gone: nothing calls the libraries any more.
    UnloadCodecLibraries();
    return ExitStatusAfterSignals(status);
}
