// Reads the members out of what `lhasa v` prints: each line that holds a method word
// ("-lh6-", "-lhd-", ...) names a member, its name the last word of the line.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace interop {

// Name and method of each member, in the order the listing shows them.
std::vector<std::pair<std::string, std::string>> ParseLhasaListing(const std::string& listing);

}  // namespace interop
