// The program's entry in a web page: the dialogue of src/, as the console
// program runs it, over the page's screen and entry line instead of the C
// streams. The page's script (script/module.mjs) instantiates the module
// with its three functions, which the module imports from "page", calls
// modinv_run for each run and shows its exit status, and, once the dialogue
// has its pair, the steps that find the inverse. The module needs nothing
// else of JavaScript: no emscripten runtime runs beside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console_io.h"
#include "dialogue.h"
#include "euclidean_steps.h"

// The page's functions. A read is one of the functions that ASYNCIFY lets
// wait (web/CMakeLists.txt): the page unwinds the module's stack while it
// waits for the entry, and rewinds it once the entry has come.
#define MODINV_FROM_PAGE(name) __attribute__((import_module("page"), import_name(name)))

extern "C" {

// Waits, without blocking the page, for what the user sends next: a line with
// its newline on Enter, the text so far on Ctrl-D, and nothing, the end of the
// input, on Ctrl-D at the start of a line, as a terminal sends them. Copies up
// to `capacity` bytes of it and returns their number; what does not fit comes
// with the next call.
MODINV_FROM_PAGE("read") int pageRead(char* buffer, int capacity);

// Shows `length` bytes of output on the screen: stream 1 for standard output,
// 2 for standard error, which the screen sets apart.
MODINV_FROM_PAGE("write") void pageWrite(int stream, const char* text, int length);

// Shows the steps of the extended Euclidean algorithm beside the screen, as a
// record with named fields that the page makes from the module's memory: the
// greatest common divisor and each of the `count` rows' four numbers (the
// quotient, the remainder and the coefficients s and t) are 64-bit, each
// within 2^32 in size, so that a JavaScript number holds it exactly.
// Made in C++ as JSON text instead, the module was 2,100 bytes larger.
MODINV_FROM_PAGE("showSteps")
void pageShowSteps(int modulus, int entered, int integer, const void* divisor, int inverse,
                   const char* outcome, int outcomeLength, const void* rows, int count);
}

namespace modinv {

namespace {

// The outcome by the name that the page's words are chosen by.
std::string_view outcomeName(InverseOutcome outcome) {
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

// The steps for the pair that the dialogue inverts, for the page to show: the
// modulus, the integer as entered and as reduced, their greatest common
// divisor, the outcome and the inverse, and the rows.
void showStepsOf(Number entered, Number integer, Number modulus) {
    static_assert(sizeof(EuclideanRow) == 32 && offsetof(EuclideanRow, quotient) == 0 &&
                      offsetof(EuclideanRow, remainder) == 8 &&
                      offsetof(EuclideanRow, modulusCoefficient) == 16 &&
                      offsetof(EuclideanRow, integerCoefficient) == 24,
                  "pageShowSteps reads each row as four 64-bit numbers in this order");
    const EuclideanSteps steps = euclideanSteps(integer, modulus);
    const std::string_view outcome = outcomeName(steps.outcome);
    pageShowSteps(modulus, entered, integer, &steps.greatestCommonDivisor, steps.inverse,
                  outcome.data(), static_cast<int>(outcome.size()), steps.rows.data(),
                  static_cast<int>(steps.rows.size()));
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

// Where the functions on the module's stack keep their state while a read
// waits for the page, as ASYNCIFY lays it out: how far it is filled and its
// end, then the room itself, which a rewind empties again. The dialogue's
// waits fill at most 144 bytes of it (2027-01-02); a wait that did not fit
// would stop the module with an error, which the page shows.
struct WaitingStack {
    unsigned char* filled;
    unsigned char* end;
    unsigned char room[1024];
};
WaitingStack waitingStack{waitingStack.room, waitingStack.room + sizeof waitingStack.room, {}};

}  // namespace

}  // namespace modinv

extern "C" __attribute__((export_name("modinv_waiting_stack"))) void* modinv_waiting_stack() {
    return &modinv::waitingStack;
}

// One run of the dialogue, from the greeting to its exit status.
extern "C" __attribute__((export_name("modinv_run"))) int modinv_run() {
    modinv::EntryLine entries;
    modinv::Screen screen(modinv::kStandardOutput);
    modinv::Screen errors(modinv::kStandardError);
    return modinv::runDialogue(entries, screen, errors, modinv::showStepsOf);
}
