// Applies the command line's options to a main window model through the same handlers the window's controls
// run, so every value passes the window's own rules.
#pragma once

#include "cli/cli_options.h"

class TForm1;

// Raises TUsageError for a value the window cannot take.
void ApplyOptions(TForm1& Form, const TCliOptions& Options);
