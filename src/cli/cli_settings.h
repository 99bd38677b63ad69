// The defaults a settings file gives the command line, which has none of its own otherwise: the values the
// window keeps in its file, taken as if they had been given as options.
#pragma once

#include "cli/cli_options.h"

#include <string>

// Options with what --settings names filled in where the command line gave nothing: the output folder, the
// folder tree and existing-output choices and the FLAC, Opus and M4a values. "window" names
// WindowSettingsFile.
// A value the option would refuse is passed over, as the window passes it over. Without --settings the
// options are returned as given. Raises TUsageError when the file cannot be read.
TCliOptions WithSettings(const TCliOptions& Options, const std::string& WindowSettingsFile);
