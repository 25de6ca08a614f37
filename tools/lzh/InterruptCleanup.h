// Files to remove when the tool is stopped by a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE): the
// temporary archive of lzh a/u/d, the temporary files of members being extracted. A fixed set
// of slots that the signal handler reads without allocating; several threads may hold slots.
// On Windows the slots are kept but nothing is installed: a console break ends the process
// without a handler of ours.
#pragma once

#include <string>

#ifndef _WIN32
#include <csignal>
#endif

namespace lzh {

// Marks one file for removal on interruption for as long as it lives; Release() (or the
// destructor) unmarks it once the file was renamed into place or removed.
class RemoveOnInterrupt {
public:
    RemoveOnInterrupt() = default;
    // name is taken relative to the directory handle directory (a path when it is kCurrentDirectory).
    // The handle must stay open while the file is marked.
    RemoveOnInterrupt(int directory, const std::string& name) { Mark(directory, name); }
    ~RemoveOnInterrupt() { Release(); }
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    void Mark(int directory, const std::string& name);
    void Release();

    static const int kCurrentDirectory;

private:
    int slot = -1;
};

// Holds off the ending signals on this thread while a file is created and marked: a signal
// that arrives in between is taken once the file is marked, so it is removed too. Worker
// threads never take these signals, so holding them here holds them for the process.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t previous;  // the thread's mask before
#endif
};

}  // namespace lzh
