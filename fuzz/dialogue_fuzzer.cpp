// libFuzzer target: any bytes as the dialogue's standard input, run in-process
// through the same runDialogue that the program runs. An independent reading of
// the input predicts the two numbers; the transcript must agree with it, and
// the printed inverse must be a true one.
//
// The first two bytes, big-endian, choose the byte of the output from which
// the display refuses to write (0xffff: never). The rest is the input. Run
// again on a display that fails, the dialogue must stop there: status 2, the
// bytes before the failure as before, and no read after it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "memory_console.h"
#include "test_support.h"

namespace {

using modinv::test::countOf;
using modinv::test::kBadEntry;

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "dialogue fuzzer: " << what << std::endl;
        std::abort();
    }
}

constexpr std::string_view kReduced = "reduced to: ";
constexpr std::string_view kResult =
    "Main(): The calculated multiplicative inverse of the number is: ";

// The entries of the input as the dialogue promises to read them: white space
// skipped, a sign, at least one digit, a value within 32 bits; anything else is
// a bad entry and its line is dropped.
class EntryModel {
  public:
    explicit EntryModel(const std::string& text) : text_(text) {}

    enum class Kind { number, bad, end };

    Kind next(std::int64_t& value) {
        while (at_ < text_.size() && isSpace(text_[at_])) {
            ++at_;
        }
        if (at_ == text_.size()) {
            return Kind::end;
        }
        const bool negative = text_[at_] == '-';
        if (text_[at_] == '-' || text_[at_] == '+') {
            ++at_;
        }
        const std::size_t digitsStart = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        std::string digits = text_.substr(digitsStart, at_ - digitsStart);
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        const bool inRange =
            at_ > digitsStart && digits.size() <= 10 &&
            (digits.empty() || std::stoll(digits) <= (negative ? 2147483648LL : 2147483647LL));
        if (!inRange) {
            ++badEntries;
            const std::size_t lineEnd = text_.find('\n', at_);
            at_ = lineEnd == std::string::npos ? text_.size() : lineEnd + 1;
            return Kind::bad;
        }
        value = digits.empty() ? 0 : std::stoll(digits);
        value = negative ? -value : value;
        return Kind::number;
    }

    std::size_t badEntries = 0;

  private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

struct Prediction {
    bool complete = false;  // both numbers read
    const char* endedBefore = "";
    std::int64_t modulus = 0;
    std::int64_t integer = 0;
    std::size_t badEntries = 0;
};

// Reads entries into `target` for as long as `wanted` is false of it, as the
// dialogue's loops do; false if the input ends first.
template <typename Condition>
bool readWhile(EntryModel& entries, std::int64_t& target, Condition wanted) {
    std::int64_t value = 0;
    while (wanted(target)) {
        const EntryModel::Kind kind = entries.next(value);
        if (kind == EntryModel::Kind::end) {
            return false;
        }
        if (kind == EntryModel::Kind::number) {
            target = value;
        }
    }
    return true;
}

Prediction predict(const std::string& input) {
    EntryModel entries(input);
    Prediction prediction;
    if (!readWhile(entries, prediction.modulus,
                   [](std::int64_t modulus) { return modulus <= 0; })) {
        prediction.endedBefore = "the modulus";
    } else if (!readWhile(entries, prediction.integer,
                          [](std::int64_t integer) { return integer == 0; })) {
        prediction.endedBefore = "the number";
    } else {
        prediction.complete = true;
    }
    prediction.badEntries = entries.badEntries;
    return prediction;
}

// The number printed after `label`, up to the "." that ends it.
std::string fieldAfter(const std::string& transcript, std::string_view label) {
    const std::size_t start = transcript.find(label);
    check(start != std::string::npos, "a line is missing from the transcript");
    const std::size_t from = start + label.size();
    const std::size_t end = transcript.find(".\n", from);
    check(end != std::string::npos, "a line is not ended");
    return transcript.substr(from, end - from);
}

void checkResult(const Prediction& prediction, const std::string& transcript) {
    const std::int64_t modulus = prediction.modulus;
    std::int64_t integer = prediction.integer;
    const bool reduces = integer < 0 || integer > modulus;
    check((transcript.find(kReduced) != std::string::npos) == reduces, "reduction line");
    if (reduces) {
        integer = (integer % modulus + modulus) % modulus;
        check(fieldAfter(transcript, kReduced) == std::to_string(integer), "reduced value");
    }
    check(countOf(transcript, kResult) == 1, "not exactly one result line");
    const std::string result = fieldAfter(transcript, kResult);
    const bool invertible = modulus > 1 && std::gcd(integer, modulus) == 1;
    if (!invertible) {
        check(result == "invalid (zero returned)", "an inverse printed where there is none");
        return;
    }
    check(result.find_first_not_of("0123456789") == std::string::npos && !result.empty() &&
              result.size() <= 10,
          "the result is not a plain number");
    const std::int64_t inverse = std::stoll(result);
    check(inverse >= 1 && inverse < modulus, "the inverse is out of range");
    check(integer * inverse % modulus == 1, "the inverse is wrong");
}

struct Run {
    int status;
    std::string transcript;  // every byte that the display took
    std::string errors;
    std::size_t readsAfterDisplayFailed;
};

Run runOn(const std::string& input, std::size_t failingByte) {
    Display display(failingByte, false, "disk full");
    Keyboard keyboard({input}, display);
    Display errors;
    const int status = modinv::runDialogue(keyboard, display, errors);
    return {status, display.accepted, errors.accepted, keyboard.readsAfterDisplayFailed};
}

void checkCompleteRun(const std::string& input, const Run& run) {
    const Prediction prediction = predict(input);
    check(countOf(run.transcript, kBadEntry) == prediction.badEntries, "bad entries miscounted");
    if (!prediction.complete) {
        check(run.status == 1, "status after an early end of input");
        check(run.errors == std::string("Main(): The input ended before ") +
                                prediction.endedBefore + " was entered.\n",
              "the end-of-input message");
        check(run.transcript.find(kResult) == std::string::npos, "a result without both numbers");
        return;
    }
    check(run.status == 0, "status after a complete dialogue");
    check(run.errors.empty(), "standard error after a complete dialogue");
    check(fieldAfter(run.transcript, "OK, the modulus entered was: ") ==
              std::to_string(prediction.modulus),
          "the modulus");
    checkResult(prediction, run.transcript);
}

void checkFailedRun(const Run& whole, const Run& failed, std::size_t failingByte) {
    check(failed.status == 2, "status after the output failed");
    check(failed.errors == "Main(): The output could not be written: disk full.\n",
          "the output-failure message");
    check(failed.readsAfterDisplayFailed == 0, "a read after the output failed");
    check(failed.transcript == whole.transcript.substr(0, failingByte),
          "the output before the failure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t failingByte = Display::kNeverFails;
    std::string input = bytes;
    if (bytes.size() >= 2) {
        const std::size_t chosen = static_cast<std::size_t>(data[0]) << 8U | data[1];
        failingByte = chosen == 0xffff ? Display::kNeverFails : chosen;
        input = bytes.substr(2);
    }
    const Run whole = runOn(input, Display::kNeverFails);
    checkCompleteRun(input, whole);
    if (failingByte < whole.transcript.size()) {
        checkFailedRun(whole, runOn(input, failingByte), failingByte);
    }
    return 0;
}
