// What the tests and the fuzzer share: the dialogue's line for a bad entry, a
// count of a text's occurrences, modularInverse called on a display that
// keeps its messages, and a random generator whose seed a failure names.
#ifndef MODINV_TEST_SUPPORT_H
#define MODINV_TEST_SUPPORT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "memory_console.h"
#include "modular_inverse.h"

namespace modinv::test {

inline constexpr std::string_view kBadEntry =
    "The entry is not a whole number from -2147483648 to 2147483647.\n";

// Occurrences of `part` in `text`, overlapping ones included.
inline std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What modularInverse returned, and every message it wrote.
struct InverseCall {
    Number result;
    std::string messages;
};

inline InverseCall callModularInverse(Number integer, Number modulus) {
    Display messages;
    const Number result = modularInverse(integer, modulus, messages);
    return {result, messages.accepted};
}

}  // namespace modinv::test

#endif  // MODINV_TEST_SUPPORT_H
