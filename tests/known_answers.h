// The program's messages by name (tests/messages.txt) and the known answers of
// modularInverse over the whole 32-bit range (tests/known_inverses.txt), which
// the package check holds every shipped program to as well.
#ifndef MODINV_KNOWN_ANSWERS_H
#define MODINV_KNOWN_ANSWERS_H

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modular_inverse.h"
#include "test_data.h"

namespace modinv::test {

// Each line of a file's text that is neither blank nor a comment, with its number.
inline std::vector<std::pair<int, std::string>> dataLines(std::string_view text) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream stream{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        ++number;
        if (!line.empty() && line[0] != '#' && line.find_first_not_of(' ') != std::string::npos) {
            lines.emplace_back(number, line);
        }
    }
    return lines;
}

// The message of that name, as the program writes it: its line, newline and all.
inline std::string message(std::string_view name) {
    for (const auto& [number, line] : dataLines(kMessagesFile)) {
        const auto colon = line.find(": ");
        if (line[0] != ' ' && colon != std::string::npos && line.substr(0, colon) == name) {
            return line.substr(colon + 2) + "\n";
        }
    }
    throw std::invalid_argument("tests/messages.txt has no message " + std::string(name));
}

struct KnownInverse {
    Number modulus;
    Number integer;
    Number expected;
    std::string messages;  // what modularInverse writes: a message named there, or nothing
    int line;              // in tests/known_inverses.txt
};

inline std::vector<KnownInverse> knownInverses() {
    std::vector<KnownInverse> known;
    const auto number = [](const std::string& field, int line) {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(field.c_str(), &end, 10);
        if (field.empty() || *end != '\0' || errno != 0 ||
            value < std::numeric_limits<Number>::min() ||
            value > std::numeric_limits<Number>::max()) {
            throw std::invalid_argument("tests/known_inverses.txt:" + std::to_string(line) + ": " +
                                        field + " is no 32-bit number");
        }
        return static_cast<Number>(value);
    };
    for (const auto& [line, text] : dataLines(kKnownInversesFile)) {
        std::istringstream fields(text);
        std::string modulus;
        std::string integer;
        std::string answer;
        std::string extra;
        if (!(fields >> modulus >> integer >> answer) || fields >> extra) {
            throw std::invalid_argument("tests/known_inverses.txt:" + std::to_string(line) +
                                        ": not a modulus, an integer and an answer");
        }
        const bool named = answer.find_first_not_of("0123456789") != std::string::npos;
        known.push_back({number(modulus, line), number(integer, line),
                         named ? 0 : number(answer, line), named ? message(answer) : "", line});
    }
    return known;
}

}  // namespace modinv::test

#endif  // MODINV_KNOWN_ANSWERS_H
