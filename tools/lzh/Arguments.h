// Command-line parsing shared by the commands: options may stand before, between or after
// the positional arguments; "--" ends the options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lzh {

struct OptionSpec {
    const char* name;  // with its dashes: "-C", "--method"
    bool takesValue;   // the value is the next argument, or follows "=" for long options
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // the last occurrence wins; "" for flags

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Value(const std::string& name) const;
};

// Parses args against the accepted options. On failure returns false with a message naming
// the offending argument.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& accepted,
                    Arguments& parsed, std::string& error);

// Parses a decimal number without sign; false when text is not one or does not fit.
bool ParseUnsigned(const std::string& text, unsigned long long& value);

}  // namespace lzh
