// The shells' completion scripts for quillaphonetix-cli, made from the option table --help shows, so that
// every option and every choice of a value is completed as the program takes it.
#pragma once

#include <string>

// The script for Shell ("bash", "zsh" or "fish"); empty for another shell.
std::string CompletionScript(const std::string& Shell);
