// The program's entry in a web page: the dialogue of src/, as the console
// program runs it, over the page's screen and entry line instead of the C
// streams. The page's script (script/) calls modinv_run for each run and
// shows its exit status, and, once the dialogue has its pair, the steps that
// find the inverse, which it gets here as a record with named fields.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console_io.h"
#include "dialogue.h"
#include "euclidean_steps.h"

namespace modinv {

namespace {

// The page's three functions (script/main.mjs) are named in quotes below, which the
// closure compiler leaves as they are while it renames the module's own.

// Waits, without blocking the page, for what the user sends next: a line with
// its newline on Enter, the text so far on Ctrl-D, and nothing, the end of the
// input, on Ctrl-D at the start of a line, as a terminal sends them. Copies up
// to `capacity` bytes of it and returns their number; what does not fit comes
// with the next call.
// clang-format off
EM_ASYNC_JS(int, pageRead, (char* buffer, int capacity), {
    const bytes = await Module["nextEntry"](capacity);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// Shows `length` bytes of output on the screen: stream 1 for standard output,
// 2 for standard error, which the screen sets apart.
EM_JS(void, pageWrite, (int stream, const char* text, int length), {
    Module["writeScreen"](stream, HEAPU8.subarray(text, text + length));
});

// Shows the steps of the extended Euclidean algorithm beside the screen: a
// record of the run in JSON, `length` bytes, as showStepsOf writes it.
EM_JS(void, pageShowSteps, (const char* record, int length), {
    Module["showSteps"](JSON.parse(new TextDecoder().decode(HEAPU8.subarray(record, record + length))));
});
// clang-format on

// The outcome by the name that the page's words are chosen by.
const char* outcomeName(InverseOutcome outcome) {
    switch (outcome) {
        case InverseOutcome::found:
            return "found";
        case InverseOutcome::integerIsZero:
            return "integerIsZero";
        case InverseOutcome::notCoprime:
            return "notCoprime";
        case InverseOutcome::modulusIsOne:
            return "modulusIsOne";
    }
    return "unknown";
}

void appendField(std::string& record, const char* name, std::int64_t value) {
    record.append("\"").append(name).append("\":").append(std::to_string(value)).append(",");
}

// The steps for the pair that the dialogue inverts, for the page to show, as
// a JSON object: the modulus, the integer as entered and as reduced, their
// greatest common divisor, the outcome and the inverse, and the rows, each
// with its quotient, remainder and the two coefficients s and t. Every number
// is within 2^32 in size, so JavaScript's numbers hold each exactly.
void showStepsOf(Number entered, Number integer, Number modulus) {
    const EuclideanSteps steps = euclideanSteps(integer, modulus);
    std::string record = "{";
    appendField(record, "modulus", modulus);
    appendField(record, "entered", entered);
    appendField(record, "integer", integer);
    appendField(record, "greatestCommonDivisor", steps.greatestCommonDivisor);
    appendField(record, "inverse", steps.inverse);
    record.append("\"outcome\":\"").append(outcomeName(steps.outcome)).append("\",\"rows\":[");
    for (const EuclideanRow& row : steps.rows) {
        record.append("{");
        appendField(record, "quotient", row.quotient);
        appendField(record, "remainder", row.remainder);
        appendField(record, "s", row.modulusCoefficient);
        appendField(record, "t", row.integerCoefficient);
        record.back() = '}';
        record.append(",");
    }
    record.back() = ']';
    record.append("}");
    pageShowSteps(record.data(), static_cast<int>(record.size()));
}

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// The user's entries, as the page sends them. The page's queue never fails:
// an empty entry is the end of the input.
class EntryLine : public Input {
  protected:
    int readCharacter() override {
        if (at_ == entry_.size()) {
            entry_.resize(kCapacity);
            entry_.resize(static_cast<std::size_t>(pageRead(entry_.data(), kCapacity)));
            at_ = 0;
            if (entry_.empty()) {
                return kEnd;
            }
        }
        return static_cast<unsigned char>(entry_[at_++]);
    }

  private:
    static constexpr int kCapacity = 4096;

    std::string entry_;
    std::size_t at_ = 0;
};

// The screen, which takes every byte; what is written reaches it at a flush.
class Screen : public Output {
  public:
    explicit Screen(int stream) : stream_(stream) {}

  protected:
    bool writeText(std::string_view text) override {
        pending_ += text;
        return true;
    }
    bool flushText() override {
        pageWrite(stream_, pending_.data(), static_cast<int>(pending_.size()));
        pending_.clear();
        return true;
    }

  private:
    int stream_;
    std::string pending_;
};

}  // namespace

}  // namespace modinv

// One run of the dialogue, from the greeting to its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int modinv_run() {
    modinv::EntryLine entries;
    modinv::Screen screen(modinv::kStandardOutput);
    modinv::Screen errors(modinv::kStandardError);
    return modinv::runDialogue(entries, screen, errors, modinv::showStepsOf);
}
