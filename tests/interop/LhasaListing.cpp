/*
 * Splits each listing line at whitespace and looks for a five-character word such as "-lh6-",
 * which starts with "-l" and ends with "-". Lines without one, such as column headings, add
 * nothing to the result.
 */
#include "tests/interop/LhasaListing.h"

#include <sstream>

namespace interop {

std::vector<std::pair<std::string, std::string>> ParseLhasaListing(const std::string& listing) {
    std::vector<std::pair<std::string, std::string>> members;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        for (const std::string& word : w) {
            if (word.size() == 5 && word.rfind("-l", 0) == 0 && word.back() == '-') {
                members.emplace_back(w.back(), word);
            }
        }
    }
    return members;
}

}  // namespace interop
