// The program's entry in a web page: the dialogue of src/, as the console
// program runs it, over the page's screen and entry line instead of the C
// streams. The page (page.js) calls modinv_run for each run and shows its
// exit status, and, once the dialogue has its pair, the steps that find the
// inverse.
#include <emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_io.h"
#include "dialogue.h"
#include "euclidean_steps.h"

namespace modinv {

namespace {

// The page's three functions (page.js) are named in quotes below, which the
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

// Shows the steps of the extended Euclidean algorithm beside the screen:
// `count` numbers, as showStepsOf lays them out.
EM_JS(void, pageShowSteps, (const double* values, int count), {
    Module["showSteps"](Array.from(HEAPF64.subarray(values >> 3, (values >> 3) + count)));
});
// clang-format on

// The steps for the pair that the dialogue inverts, for the page to show:
// the modulus, the integer as entered and as reduced, their greatest common
// divisor, the outcome and the inverse, then each row's quotient, remainder
// and two coefficients. Every one is within 2^32 in size, so a double holds
// it exactly.
void showStepsOf(Number entered, Number integer, Number modulus) {
    const EuclideanSteps steps = euclideanSteps(integer, modulus);
    std::vector<double> values = {
        static_cast<double>(modulus),       static_cast<double>(entered),
        static_cast<double>(integer),       static_cast<double>(steps.greatestCommonDivisor),
        static_cast<double>(steps.outcome), static_cast<double>(steps.inverse)};
    for (const EuclideanRow& row : steps.rows) {
        values.insert(values.end(),
                      {static_cast<double>(row.quotient), static_cast<double>(row.remainder),
                       static_cast<double>(row.modulusCoefficient),
                       static_cast<double>(row.integerCoefficient)});
    }
    pageShowSteps(values.data(), static_cast<int>(values.size()));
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
