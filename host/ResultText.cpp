/*
 * Turns a result code into message text by pairing a fixed phrase, where the switch knows the
 * code, with the code's hexadecimal digits.
 */
#include "host/ResultText.h"

#include <cstdio>

namespace host {

std::string DescribeResult(CoderResult result) {
    const char* name = nullptr;
    switch (result) {
    case ResultOk: name = "ok"; break;
    case ResultNotImplemented: name = "not implemented"; break;
    case ResultUnboundObject: name = "unbound property object"; break;
    case ResultInputConsumed: name = "input consumed"; break;
    case ResultNoHostObject: name = "no host object"; break;
    case ResultInvalidArgument: name = "invalid argument"; break;
    case ResultCreateRefused: name = "creation refused"; break;
    case ResultCreateFailed: name = "creation failed"; break;
    case ResultNotReady: name = "not ready"; break;
    case ResultNoEngine: name = "no engine for the method, or the engine cannot go on"; break;
    case ResultCorruptData: name = "corrupt data"; break;
    // Leaves name null, which selects the number-only form at the end.
    default: break;
    }
    // Needs 11 bytes: "0x", eight digits and the terminating zero.
    char code[16];
    // %X requires an unsigned argument; %08X keeps leading zeros, so 5 would print as 0x00000005.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    if (name == nullptr) return std::string("result ") + code;
    return std::string(name) + " (" + code + ")";
}

}  // namespace host
