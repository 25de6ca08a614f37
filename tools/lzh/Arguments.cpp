/*
 * Sorts a command's arguments into positional ones and options, checked against the list of
 * options the command accepts. ParseArguments walks the list once and stops at the first fault, by
 * which time parsed may be partly filled. Option values stay text; ParseUnsigned converts those
 * that are numbers.
 */
#include "tools/lzh/Arguments.h"

#include <cerrno>
#include <cstdlib>

namespace lzh {

// An absent option and a flag both give an empty string; Has tells them apart.
std::string Arguments::Value(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& accepted,
                    Arguments& parsed, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string inlineValue;
        bool hasInlineValue = false;
        // Only long options are split at "=": "--size=10" gives the name "--size" and the value
        // "10", while "-C=x" is looked up whole.
        if (arg.rfind("--", 0) == 0) {
            size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
                hasInlineValue = true;
            }
        }
        const OptionSpec* option = nullptr;
        for (const OptionSpec& candidate : accepted) {
            if (name == candidate.name) option = &candidate;
        }
        if (option == nullptr) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!option->takesValue) {
            if (hasInlineValue) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            parsed.options[name] = "";
        } else if (hasInlineValue) {
            parsed.options[name] = inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even "--".
            parsed.options[name] = args[++i];
        } else {
            error = "option '" + name + "' needs a value";
            return false;
        }
    }
    return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long& value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // strtoull reports overflow only through errno, which it does not clear on success.
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace lzh
