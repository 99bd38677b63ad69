// quillaphonetix-cli: the window's conversions for scripts and servers.
#include "cli/batch_converter.h"
#include "cli/cli_options.h"
#include "codecs/bindings/codec_libraries.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

void OnInterrupt(int) {
    TBatchConverter::InterruptRequested = true;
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

    // A first Ctrl-C stops the conversions as Abort does; a second one ends the program at once.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    LoadCodecLibraries();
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
    return status;
}
