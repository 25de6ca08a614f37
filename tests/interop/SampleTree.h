// The tree of files the interop tests archive: small files of the shared corpus, the sizes at
// the edges of the compressor's 16 KB blocks, a nested directory tree with an empty directory
// and an executable, and a name long enough to need the level-2 padding byte.
#pragma once

#include <string>
#include <vector>

namespace interop {

// Every regular file and directory gets this modification time (an even second: MS-DOS
// stamps keep only even seconds).
inline constexpr long long kSampleTime = 1600000000;

// A top-level file name whose level-2 header would be 256 bytes long without padding.
std::string PaddedHeaderName();

// Builds the tree inside root (an empty directory) and returns its top-level names, the
// arguments to give an archiver run in root.
std::vector<std::string> BuildSampleTree(const std::string& root);

// Files of the corpus used here; corpus path of one of them.
std::string CorpusFile(const std::string& name);

// Pseudo-random bytes that no compressor makes smaller.
std::string RandomBytes(size_t size, unsigned seed);

}  // namespace interop
