// Applies the command line's options to a main window model through the same handlers the window's controls
// run, so every value passes the window's own rules.
#pragma once

#include "cli/cli_options.h"

class TForm1;

// What is not given keeps the window's start-up value, but the output folder, which is the current folder.
// A settings file is not read here: Options come through WithSettings (cli_settings.h) first. Raises
// TUsageError for a value the window cannot take.
void ApplyOptions(TForm1& Form, const TCliOptions& Options);
