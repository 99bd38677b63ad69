// Running another program from a test (a peer tool that checks our files), found on PATH and started
// directly with its arguments, never through a shell.
#pragma once

#include <string>
#include <vector>

// The full path of Name on PATH, or empty when it is not there.
std::string FindProgram(const std::string& Name);

// Runs Arguments[0] (a path) with the whole list as its arguments, its output discarded; returns its exit
// status, or -1 when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& Arguments);
