/*
 * Decides which archive paths the given names pick and records which names were of use. Selects
 * sends names with pattern characters through MatchesPattern, which leaves sets in brackets to
 * MatchBracket, and compares plain names directly. Each hit marks the name's entry in used, so
 * Unmatched is meaningful only after every member has been passed to Selects.
 */
#include "tools/lzh/MemberSelection.h"

namespace lzh {

namespace {

// Matches the bracket expression starting at pattern[p] ('[' already seen at p - 1) against c.
// Sets p past the closing ']'. False in matched when c is not in the set. A '[' without its
// ']' is taken literally by the caller (returns false).
bool MatchBracket(const std::string& pattern, size_t& p, unsigned char c, bool& matched) {
    size_t i = p;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    // A ']' in first place is an ordinary character, so "[]a]" matches ']' or 'a'.
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        unsigned char low = static_cast<unsigned char>(pattern[i]);
        if (low == '\\' && i + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++i]);
        unsigned char high = low;
        // A '-' just before the closing ']' is no range: "[a-]" matches 'a' or '-'.
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = static_cast<unsigned char>(pattern[i + 2]);
            i += 2;
        }
        if (c >= low && c <= high) found = true;
        ++i;
    }
    if (i >= pattern.size()) return false;  // no closing ']'
    p = i + 1;
    // For "[!a]" against 'b', found is false and negate is true, so the set matches.
    matched = found != negate;
    return true;
}

bool HasWildcard(const std::string& name) {
    // A backslash counts too, because only MatchesPattern removes it: "a\*" has to match the path
    // "a*".
    return name.find_first_of("*?[\\") != std::string::npos;
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& text) {
    // Iterative matching with one saved position for the last '*': linear in practice, and
    // never exponential however many stars the pattern has.
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::string::npos;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (c == '?') {
                ++p;
                ++t;
                continue;
            }
            if (c == '[') {
                size_t after = p + 1;
                bool matched = false;
                // A closed set that lacks the character falls through to the retry at the last
                // '*'; only an unclosed one is tried as a literal '['.
                if (MatchBracket(pattern, after, static_cast<unsigned char>(text[t]), matched)) {
                    if (matched) {
                        p = after;
                        ++t;
                        continue;
                    }
                } else if (text[t] == '[') {  // a lone '[' is itself
                    ++p;
                    ++t;
                    continue;
                }
            } else {
                size_t literal = p;
                // A backslash that ends the pattern has nothing to escape and is compared as
                // itself.
                if (c == '\\' && p + 1 < pattern.size()) literal = p + 1;
                if (pattern[literal] == text[t]) {
                    p = literal + 1;
                    ++t;
                    continue;
                }
            }
        }
        if (starP == std::string::npos) return false;
        // Lets the last '*' take one more character and tries again behind it. With "*ab" against
        // "aab", 'b' fails at the second 'a', so the star takes the first 'a' and "ab" matches the
        // rest.
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

MemberSelection::MemberSelection(const std::vector<std::string>& given) : names(given) {
    for (std::string& name : names) {
        while (name.size() > 1 && name.back() == '/') name.pop_back();
    }
    // Runs parallel to names: used[i] belongs to names[i].
    used.assign(names.size(), false);
}

bool MemberSelection::Selects(const std::string& path) {
    if (names.empty()) return true;
    bool selected = false;
    // The loop goes on after a hit so that every matching name is marked: "docs" and "docs/a.txt"
    // are both used by the path "docs/a.txt".
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        bool hit = false;
        if (HasWildcard(name)) {
            // The member itself, or a directory above it.
            hit = MatchesPattern(name, path);
            for (size_t slash = path.find('/'); !hit && slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                hit = MatchesPattern(name, path.substr(0, slash));
            }
        } else {
            // The '/' check keeps the name "dir" from selecting "dirt/x".
            hit = path == name || (path.size() > name.size() &&
                                   path.compare(0, name.size(), name) == 0 &&
                                   path[name.size()] == '/');
        }
        if (hit) {
            used[i] = true;
            selected = true;
        }
    }
    return selected;
}

std::vector<std::string> MemberSelection::Unmatched() const {
    std::vector<std::string> unmatched;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!used[i]) unmatched.push_back(names[i]);
    }
    return unmatched;
}

}  // namespace lzh
