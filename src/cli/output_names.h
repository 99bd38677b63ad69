// Output names the file system cannot hold, found before anything is converted for them.
#pragma once

#include <string>

// The error creating Output would raise because its name or path is too long for the file system
// ("Cannot create file \"<path>\". File name too long"); empty when neither is.
std::string TooLongNameError(const std::string& Output);
