#include "tools/lzh/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/archive/NameCharset.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/Workers.h"

namespace lzh {

namespace {

enum class OptionValue {
    None,   // a flag
    Digit,  // one digit glued on: o5
    OptionalDigit,  // a flag that takes a digit glued on if one follows: q, q2
    Text,   // the rest of the argument (w=DIR, -CDIR), else the next argument (-C DIR)
};

// One option in all its spellings. A rule has a letter, a long name or both; Shown relies on there
// being a long name when letter is 0.
struct OptionRule {
    char letter;           // the short option and LHA modifier; 0: long form only
    const char* longName;  // "--method"; nullptr: letter only
    OptionValue value;
    const char* commands;  // the commands it applies to, each enclosed in spaces
    const char* shownAs;   // how --help names it
    const char* help;
    bool (*apply)(Request& request, const std::string& value, std::string& error);
};

bool SetLevel(Request& request, int level, std::string& error) {
    if (request.headerLevel >= 0 && request.headerLevel != level) {
        error = "give one header level: 0, 1 or 2 (g is level 0)";
        return false;
    }
    request.headerLevel = level;
    return true;
}

// Here 0 means not chosen, which works because the levels run from 1 to 9. "--fast --level 1"
// agrees with itself and passes; "--fast --best" fails.
bool SetCompressionLevel(Request& request, int level, std::string& error) {
    if (request.compressionLevel != 0 && request.compressionLevel != level) {
        error = "give one compression level: --level N, --fast or --best";
        return false;
    }
    request.compressionLevel = level;
    return true;
}

// An empty value gets this far from "w=", where ParseLetters drops the '=' and nothing is left.
// When the option is repeated, the last directory wins.
bool SetDestination(Request& request, const std::string& value, std::string& error) {
    if (value.empty()) {
        error = "the destination (w=DIR, -w DIR, -C DIR) needs a directory name";
        return false;
    }
    request.destination = value;
    return true;
}

// given is set only on success and records that the option was present, so a value of 0 is not
// mistaken for a missing one.
bool SetNumber(const std::string& value, const char* what, unsigned long long& number,
               bool& given, std::string& error) {
    if (!ParseUnsigned(value, number)) {
        error = std::string(what) + " needs a number, not '" + value + "'";
        return false;
    }
    given = true;
    return true;
}

bool SetWorkers(Request& request, const std::string& value, std::string& error) {
    unsigned long long n = 0;
    if (!ParseUnsigned(value, n) || n < 1 || n > kMostWorkers) {
        error = "-j needs a number of workers from 1 to " + std::to_string(kMostWorkers) +
                ", not '" + value + "'";
        return false;
    }
    request.workers = static_cast<size_t>(n);
    return true;
}

constexpr const char* kAdding = " a u c m ";
constexpr const char* kExtracting = " x e ";

// A rule's commands list those it applies to. Glued to the command letter, a modifier that does
// not apply is ignored, as lha does, unless the command is listed with a '!' in front: there
// ignoring it would change what the user asked for silently.
const OptionRule kRules[] = {
    // p writes nothing but the data already; q is taken there too, since lha users type pq
    // (lha's p says each member's name unless q is given).
    // lha's q takes a quiet level (q1, q2): any level is quiet here, and the digit is no header
    // level.
    {'q', "--quiet", OptionValue::OptionalDigit, " a u c m d x e t p compress ", "-q, q, --quiet",
     "quiet: nothing but errors (q0, q1, q2 too)",
     [](Request& r, const std::string&, std::string&) { return r.quiet = true; }},
    {'v', "--verbose", OptionValue::None, " a u c m x e t ", "-v, v, --verbose",
     "list each member as it goes (as without it; q wins)",
     [](Request& r, const std::string&, std::string&) { return r.verbose = true; }},
    {'v', "--verbose", OptionValue::None, " l ", "-v, v, --verbose", "the same as lzh v",
     [](Request& r, const std::string&, std::string&) { return r.verbose = true; }},
    {'n', "--dry-run", OptionValue::None, " a u c m x e !d ", "-n, n, --dry-run",
     "show what would be done; change nothing",
     [](Request& r, const std::string&, std::string&) { return r.dryRun = true; }},
    {'f', "--force", OptionValue::None, kExtracting, "-f, f, --force",
     "overwrite existing files without asking",
     [](Request& r, const std::string&, std::string&) { return r.force = true; }},
    {'w', nullptr, OptionValue::Text, kExtracting, "-w DIR, w=DIR",
     "extract below DIR (default: the current directory)", SetDestination},
    {'C', "--directory", OptionValue::Text, kExtracting, "-C DIR, --directory DIR",
     "the same as -w DIR", SetDestination},
    {0, "--same-owner", OptionValue::None, kExtracting, "--same-owner",
     "give files the owner stored with them (the default for root)",
     [](Request& r, const std::string&, std::string&) {
         r.sameOwner = true;
         return true;
     }},
    {0, "--no-same-owner", OptionValue::None, kExtracting, "--no-same-owner",
     "files belong to the user extracting them (the default for other users)",
     [](Request& r, const std::string&, std::string&) {
         r.sameOwner = false;
         return true;
     }},
    {0, "--same-permissions", OptionValue::None, kExtracting, "--same-permissions",
     "modes as stored, the umask not applied (the default for root); set-id bits\n"
     "                    stay only on files given their stored owner",
     [](Request& r, const std::string&, std::string&) {
         r.samePermissions = true;
         return true;
     }},
    {0, "--no-same-permissions", OptionValue::None, kExtracting, "--no-same-permissions",
     "modes as stored less the umask (the default for other users)",
     [](Request& r, const std::string&, std::string&) {
         r.samePermissions = false;
         return true;
     }},
    {'i', nullptr, OptionValue::None, kExtracting, "-i, i",
     "ignore the stored directories: every file goes straight into the destination",
     [](Request& r, const std::string&, std::string&) { return r.ignorePaths = true; }},
    {'d', nullptr, OptionValue::None, " a u c m ", "-d, d",
     "delete each file once it is stored and verified (ad is lzh m)",
     [](Request& r, const std::string&, std::string&) { return r.moveFiles = true; }},
    {'0', nullptr, OptionValue::None, kAdding, "-0, 0",
     "header level 0 (MS-DOS names; the Unix fields in its extended area)",
     [](Request& r, const std::string&, std::string& e) { return SetLevel(r, 0, e); }},
    {'1', nullptr, OptionValue::None, kAdding, "-1, 1", "header level 1",
     [](Request& r, const std::string&, std::string& e) { return SetLevel(r, 1, e); }},
    {'2', nullptr, OptionValue::None, kAdding, "-2, 2", "header level 2 (the default)",
     [](Request& r, const std::string&, std::string& e) { return SetLevel(r, 2, e); }},
    {'g', nullptr, OptionValue::None, kAdding, "-g, g",
     "generic members: header level 0 without OS-specific fields (no Unix mode,\n"
     "                    owner or time)",
     [](Request& r, const std::string&, std::string& e) {
         r.generic = true;
         return SetLevel(r, 0, e);
     }},
    {'z', nullptr, OptionValue::None, kAdding, "-z, z", "store the files without compression",
     [](Request& r, const std::string&, std::string&) { return r.store = true; }},
    {'o', nullptr, OptionValue::Digit, kAdding, "-oN, oN",
     "compression method: o5 -lh5- (the default: 8 KB window, every LHA tool\n"
     "                    reads it), o6 -lh6- (the plug-in's stream), o7 -lh7- (64 KB\n"
     "                    window, the smallest archives)",
     [](Request& r, const std::string& v, std::string& e) {
         if (v[0] < '5' || v[0] > '7') {
             e = "no compression method o" + v + " (o5, o6 or o7)";
             return false;
         }
         r.methodDigit = v[0] - '0';
         return true;
     }},
    {0, "--level", OptionValue::Text, kAdding, "--level N",
     "compression level of o5 and o7: 1 (fastest) to 9 (smallest), default 5",
     [](Request& r, const std::string& v, std::string& e) {
         if (v.size() != 1 || v[0] < '1' || v[0] > '9') {
             e = "--level needs a level from 1 to 9, not '" + v + "'";
             return false;
         }
         return SetCompressionLevel(r, v[0] - '0', e);
     }},
    {0, "--fast", OptionValue::None, kAdding, "--fast", "the same as --level 1",
     [](Request& r, const std::string&, std::string& e) { return SetCompressionLevel(r, 1, e); }},
    {0, "--best", OptionValue::None, kAdding, "--best", "the same as --level 9",
     [](Request& r, const std::string&, std::string& e) { return SetCompressionLevel(r, 9, e); }},
    // Text mode (lha's t, converting line ends) is not offered: refused wherever it is given.
    {'t', nullptr, OptionValue::None, " !a !u !c !m !x !e !p !l !v !t !d ", "t",
     "", [](Request&, const std::string&, std::string& e) {
         e = "text mode (t) is not supported: files are stored and extracted byte for byte";
         return false;
     }},
    {0, "--charset", OptionValue::Text, " a u c m x e l v t p ", "--charset NAME",
     "character set of the member names (cp932, cp437, cp850, latin1, macintosh,\n"
     "                    utf-8, any name iconv knows); default: as the headers say or guessed",
     [](Request& r, const std::string& v, std::string& e) {
         if (!archive::CharsetKnown(v)) {
             e = "--charset: unknown character set '" + v + "'";
             return false;
         }
         r.charset = v;
         return true;
     }},
    {'j', "--jobs", OptionValue::Text, " a u c m ", "-j N, jN, --jobs N",
     "threads (default: one per core; 1: one): files are packed side by side, and\n"
     "                    a large -o5/-o7 file is compressed in pieces on its share of them",
     SetWorkers},
    {'j', "--jobs", OptionValue::Text, " x e t ", "-j N, jN, --jobs N",
     "work on N members at once (default: one per core; 1: one after the other)",
     SetWorkers},
    {0, "--method", OptionValue::Text, " decompress ", "--method N",
     "the stream's method, 4 to 7",
     [](Request& r, const std::string& v, std::string& e) {
         return SetNumber(v, "--method", r.method, r.hasMethod, e);
     }},
    {0, "--size", OptionValue::Text, " decompress ", "--size BYTES",
     "the stream's original size",
     [](Request& r, const std::string& v, std::string& e) {
         return SetNumber(v, "--size", r.size, r.hasSize, e);
     }},
};

bool AppliesTo(const OptionRule& rule, const std::string& command) {
    // The blanks make this a whole-word search: " compress " is not found in " decompress ",
    // though the bare word would be.
    return std::strstr(rule.commands, (" " + command + " ").c_str()) != nullptr;
}

bool RefusedIn(const OptionRule& rule, const std::string& command) {
    return std::strstr(rule.commands, (" !" + command + " ").c_str()) != nullptr;
}

// The rule for a letter or a long name: the one that applies to command, else any (to be
// ignored or refused).
template <typename Matches>
const OptionRule* FindRule(const std::string& command, Matches matches) {
    const OptionRule* found = nullptr;
    for (const OptionRule& candidate : kRules) {
        if (!matches(candidate)) continue;
        if (AppliesTo(candidate, command)) return &candidate;
        if (found == nullptr) found = &candidate;
    }
    return found;
}

// How a rule is named in messages: "-f" for letters, "--method" for long options.
std::string Shown(const OptionRule& rule) {
    return rule.letter != 0 ? std::string("-") + rule.letter : std::string(rule.longName);
}

// glued: a modifier glued to the command letter, which is ignored where it does not apply.
bool Apply(const OptionRule& rule, Request& request, const std::string& value, bool glued,
           std::string& error) {
    if (!AppliesTo(rule, request.command)) {
        // A refused rule may say why itself (t); else the one message below.
        if (RefusedIn(rule, request.command) && !rule.apply(request, value, error)) return false;
        if (glued && !RefusedIn(rule, request.command)) return true;
        error = "option " + Shown(rule) + " does not apply to lzh " + request.command;
        return false;
    }
    return rule.apply(request, value, error);
}

// Parses a group of option letters: the modifiers glued to the command letter ("qfw=DIR"), or
// an argument with one dash ("-qf", "-C", "-CDIR"). A letter that takes text takes the rest of
// the group (an '=' in front is dropped); when the rest is empty it takes the next argument,
// if next is not null. glued: the modifiers of the command letter, where one that does not
// apply is ignored.
bool ParseLetters(const std::string& letters, Request& request, const std::string* next,
                  bool glued, bool& usedNext, std::string& error) {
    usedNext = false;
    for (size_t i = 0; i < letters.size(); ++i) {
        const OptionRule* rule = FindRule(request.command, [&](const OptionRule& candidate) {
            return candidate.letter != 0 && candidate.letter == letters[i];
        });
        if (rule == nullptr) {
            error = "unknown option or modifier '" + letters.substr(i, 1) + "'";
            return false;
        }
        switch (rule->value) {
            case OptionValue::None:
                if (!Apply(*rule, request, "", glued, error)) return false;
                break;
            case OptionValue::OptionalDigit:
                if (!Apply(*rule, request, "", glued, error)) return false;
                if (i + 1 < letters.size() && letters[i + 1] >= '0' && letters[i + 1] <= '9') ++i;
                break;
            case OptionValue::Digit:
                if (i + 1 >= letters.size() || letters[i + 1] < '0' || letters[i + 1] > '9') {
                    error = std::string("modifier ") + rule->letter + " needs a digit (" +
                            rule->letter + "7)";
                    return false;
                }
                if (!Apply(*rule, request, letters.substr(i + 1, 1), glued, error)) return false;
                ++i;
                break;
            case OptionValue::Text: {
                std::string value = letters.substr(i + 1);
                if (!value.empty() && value[0] == '=') {
                    value.erase(0, 1);
                } else if (value.empty()) {
                    if (next == nullptr) {
                        error = std::string("option ") + rule->letter + " needs a value";
                        return false;
                    }
                    value = *next;
                    usedNext = true;
                }
                return Apply(*rule, request, value, glued, error);
            }
        }
    }
    return true;
}

// Finds the command a token names and puts what is glued behind a one-letter command into
// modifiers. The token must not be empty. Complete names are tried first; otherwise "decompress"
// could be taken for the command d followed by modifiers. For "xqf" no complete name matches, so x
// is found with the modifiers "qf".
const Command* FindCommandLetter(const std::string& token, std::string& modifiers) {
    for (const Command& command : kCommands) {
        if (token == command.name) {
            modifiers.clear();
            return &command;
        }
    }
    // A one-letter command with its modifiers glued on.
    for (const Command& command : kCommands) {
        if (std::strlen(command.name) == 1 && token[0] == command.name[0]) {
            modifiers = token.substr(1);
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line,
                      std::string& error) {
    Request& request = line.request;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
        if (optionsEnded) {
            request.operands.push_back(arg);
            continue;
        }
        // The options of every command, anywhere on the line.
        if (arg == "-h" || arg == "--help") {
            line.help = true;
            continue;
        }
        if (arg == "--version") {
            line.version = true;
            continue;
        }
        if (arg == "--plugin") {
            if (next == nullptr) {
                error = "option '--plugin' needs a path";
                return false;
            }
            line.plugin = *next;
            ++i;
            continue;
        }
        if (arg.rfind("--plugin=", 0) == 0) {
            line.plugin = arg.substr(std::strlen("--plugin="));
            continue;
        }

        if (request.command.empty()) {
            // The command, with an optional '-' and modifiers glued on.
            std::string token = arg;
            if (token.size() > 1 && token[0] == '-' && token[1] != '-') token.erase(0, 1);
            std::string modifiers;
            const Command* command = token.empty() ? nullptr : FindCommandLetter(token, modifiers);
            if (command == nullptr) {
                error = "unknown command '" + arg + "' (lzh --help lists them)";
                return false;
            }
            request.command = command->name;
            bool usedNext = false;
            if (!ParseLetters(modifiers, request, nullptr, true, usedNext, error)) return false;
            continue;
        }

        if (arg == "--") {
            optionsEnded = true;
        } else if (arg.rfind("--", 0) == 0) {
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const OptionRule* rule = FindRule(request.command, [&](const OptionRule& candidate) {
                return candidate.longName != nullptr && name == candidate.longName;
            });
            if (rule == nullptr) {
                error = "unknown option '" + arg + "'";
                return false;
            }
            std::string value;
            if (rule->value == OptionValue::None || rule->value == OptionValue::OptionalDigit) {
                if (equals != std::string::npos) {
                    error = "option '" + name + "' takes no value";
                    return false;
                }
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (next != nullptr) {
                value = *next;
                ++i;
            } else {
                error = "option '" + name + "' needs a value";
                return false;
            }
            if (!Apply(*rule, request, value, false, error)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            bool usedNext = false;
            if (!ParseLetters(arg.substr(1), request, next, false, usedNext, error)) return false;
            if (usedNext) ++i;
        } else {
            request.operands.push_back(arg);  // "-" too: standard input
        }
    }
    // lha's lv is its v; m is a with d.
    if (request.command == "l" && request.verbose) request.command = "v";
    if (request.command == "m") request.moveFiles = true;
    return true;
}

std::string OptionHelp(const std::string& command) {
    std::string text;
    for (const OptionRule& rule : kRules) {
        if (!AppliesTo(rule, command)) continue;
        const std::string names = rule.shownAs;
        text += "  " + names;
        // The text in its column, below the names where they are too long.
        text += names.size() < 18 ? std::string(18 - names.size(), ' ')
                                  : "\n" + std::string(20, ' ');
        text += std::string(rule.help) + "\n";
    }
    return text;
}

bool ParseUnsigned(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.size() > 20) return false;
    // strtoull on its own would accept leading blanks and a sign, even turning "-1" into a huge
    // number, so anything but digits is refused first.
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    // An overflow leaves ERANGE in errno and gives false; value has been overwritten by then, so
    // callers must not use it after a failure.
    return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace lzh
