// The program's own files: the settings file "para.ini" with its tagged values (<name>value</name>), and the
// desktop entry that "Install software" puts on the desktop.
#pragma once

#include <string>

// The text between the first "<Name>" and the first "</Name>"; empty when either is missing or the closing
// one comes first.
std::string ReadTagValue(const std::string& Text, const std::string& Name);

// The file read as lines (ended by CR, LF or CR LF) and joined again, each line followed by CR LF. Raises
// EFOpenError or EReadError with the file system's reason.
std::string LoadFileText(const std::string& FileName);

// Stores Value as "<Name>Value</Name>" in the file, unescaped, keeping the rest of its text: every copy of
// the first element is replaced, or the element is appended when there is none and CreateIfMissing is set.
// A missing file is created empty first. Returns false when the element is missing and not to be created.
// Raises EFCreateError, EFOpenError, EReadError or EWriteError with the file system's reason.
bool WriteTagValue(const std::string& FileName, const std::string& Name, bool CreateIfMissing,
                   const std::string& Value);

// WriteTagValue for a setting that may be new: the file's folder is made first where it is missing.
void WriteSetting(const std::string& FileName, const std::string& Name, const std::string& Value);

// The running program's executable (from /proc/self/exe); raises Exception with the system's reason.
std::string ProgramExecutablePath();

// A desktop entry that starts Program in the working folder Folder, with Program quoted and escaped for the
// entry's command line (no shell ever reads it); Icon is an icon theme's name or an icon file's path.
std::string DesktopEntryText(const std::string& Program, const std::string& Folder, const std::string& Icon);

// Writes DesktopEntryText into FileName, replacing it, and marks it executable as desktops want for
// launchers; raises EFCreateError, EWriteError or Exception with the file system's reason.
void WriteDesktopEntry(const std::string& FileName, const std::string& Program, const std::string& Folder,
                       const std::string& Icon);
