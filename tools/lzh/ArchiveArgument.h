// The archive a command reads: a file, or "-" for standard input.
#pragma once

#include <memory>
#include <string>

#include "tools/archive/ArchiveInput.h"

namespace lzh {

// True for the name that stands for standard input.
inline bool IsStandardInput(const std::string& path) { return path == "-"; }

// How the archive is named in messages: "(standard input)" for "-".
std::string ArchiveShownName(const std::string& path);

// Opens path for reading at any offset. Standard input is read where it is when it is a
// regular file, and otherwise (a pipe) copied first into an unnamed temporary file, which the
// system removes when it is closed. Null with error when that fails.
std::unique_ptr<archive::ArchiveInput> OpenArchive(const std::string& path, std::string& error);

}  // namespace lzh
