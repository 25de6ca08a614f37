// Which members the names on a command line select (lzh x, e, p, d, l, v, t). A name selects the member
// of that name and, when it names a directory, everything below it. A name may be a shell
// pattern: '*' (any characters, '/' included, as tar matches member names), '?' (one
// character), '[abc]', '[a-z]', '[!a]' and '\' before a character to take it literally.
#pragma once

#include <string>
#include <vector>

namespace lzh {

// True when pattern matches the whole of text.
bool MatchesPattern(const std::string& pattern, const std::string& text);

class MemberSelection {
public:
    // names as given; trailing slashes are dropped ("dir/" is "dir").
    explicit MemberSelection(const std::vector<std::string>& names);

    // True when no names were given: every member is selected.
    bool All() const { return names.empty(); }
    // Whether the member at path (components joined by '/') is selected; remembers which
    // names selected something.
    bool Selects(const std::string& path);
    // The names that selected nothing, as given.
    std::vector<std::string> Unmatched() const;

private:
    std::vector<std::string> names;
    std::vector<bool> used;
};

}  // namespace lzh
