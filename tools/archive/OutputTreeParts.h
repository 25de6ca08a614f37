// What the POSIX and the Windows output trees share: how a path is shown in a message, the
// temporary files members are written into, and the verdict on an entry that already stands
// where a member goes. Used only by the two OutputTree implementations.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace archive::output_tree {

// The first count components joined with '/', escaped for the terminal.
std::string Shown(const std::vector<std::string>& components, size_t count);

// A fresh hidden name for a file made in the destination and renamed into place when complete.
std::string TemporaryName();

// Makes a file under a fresh temporary name: createFile(name) creates it exclusively and gives
// its descriptor, or -1 with errno set. The descriptor, with temporary set to its name; -1
// with problem set when no name could be had (shownPath names the member in the message).
int CreateTemporaryFile(const std::function<int(const std::string& name)>& createFile,
                        const std::string& shownPath, std::string& temporary,
                        std::string& problem);

// Whether an existing entry (a directory or not) may be replaced by a new one; false with
// problem set when it may not.
bool MayReplace(bool isDirectory, bool overwrite, std::string& problem);

}  // namespace archive::output_tree
