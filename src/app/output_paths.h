// Where a row's output goes: the output folder, the folders kept from the folder the row was added from, and
// what is done when a file of that name exists already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The items of "If the output exists", in their order.
enum class TExistingOutputs : int32_t { Replace = 0, Skip = 1, KeepBoth = 2 };

// OutputFolder, "/", the folders between AddedFrom and the source file (none when AddedFrom is empty or
// not above it), then BaseName and Extension; one separator between the parts.
std::string TreeOutputPath(const std::string& OutputFolder, const std::string& AddedFrom,
                           const std::string& SourcePath, const std::string& BaseName,
                           const std::string& Extension);

// The longest folder that holds every one of Paths (made absolute), empty for none.
std::string CommonFolder(const std::vector<std::string>& Paths);

// Whether the folder holds anything of this name (a link that leads nowhere included).
bool NameTaken(const std::string& Path);

// Path (which ends in Extension) when nothing has that name, else the first free of "x (2).ext",
// "x (3).ext", ...
std::string FreeOutputPath(const std::string& Path, const std::string& Extension);

// The files a job's rows write, in list order, from the outputs they would write (each ending in Extension):
// a row whose output is the same file as an earlier row's (the same folder and name once links are
// resolved, and letter case where the folder's file system folds it) gets the first of "x (2).ext",
// "x (3).ext", ... that no row claims and nothing holds yet. With SkipTaken ("Keep both") a row whose name
// something holds already is numbered so too.
std::vector<std::string> ClaimOutputs(const std::vector<std::string>& Outputs, const std::string& Extension,
                                      bool SkipTaken);

// Of the outputs of a job's rows waiting to start (in list order), the first whose row may start while rows
// writing Running run: no earlier waiting row and no running row writes the same file. Nothing when none may.
std::optional<size_t> NextStartable(const std::vector<std::string>& Waiting,
                                    const std::vector<std::string>& Running);
