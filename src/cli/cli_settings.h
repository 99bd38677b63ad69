// The defaults a settings file gives the command line, which has none of its own otherwise: the values the
// window keeps in its file, taken as if they had been given as options.
#pragma once

#include "cli/cli_options.h"

#include <string>

// Options with what --settings names filled in where the command line gave nothing: every value the window
// remembers that an option sets ("window" names WindowSettingsFile). The window's place, "Use tags" and
// "Remove converted files from list" have no option and are not read. A value the option would refuse is
// passed over, as the window passes it over. Once the format is known, the options given for another one
// are refused (CheckFormatOptions). Without --settings the options are returned as given. Raises
// TUsageError when the file cannot be read.
TCliOptions WithSettings(const TCliOptions& Options, const std::string& WindowSettingsFile);
