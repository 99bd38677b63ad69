/*
 * Takes the desktop folder from HOME, or from "." when HOME is unset.
 */
#include "cli/cli_services.h"

#include <cstdlib>

std::string TCliPlatformServices::DesktopFolder() {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/Desktop";
}
