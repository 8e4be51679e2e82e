#include "console_io.h"

namespace modinv {

namespace {

// The first cause is the one kept: any later failure follows from it.
void keepFirstCause(std::string& kept, std::string_view cause) {
    if (kept.empty()) {
        kept = cause.empty() ? "unknown error" : cause;
    }
}

}  // namespace

int Input::peek() {
    if (next_ == kNothingPeeked) {
        next_ = readCharacter();
    }
    return next_;
}

int Input::get() {
    const int character = peek();
    // The end and a failure are kept, so that every later read meets them too.
    if (character >= 0) {
        next_ = kNothingPeeked;
    }
    return character;
}

int Input::fail(std::string_view cause) {
    keepFirstCause(failure_, cause);
    return kFailed;
}

bool Output::write(std::string_view text) { return isOpen() && writeText(text); }

bool Output::flush() { return isOpen() && flushText(); }

bool Output::close() {
    if (!isOpen()) {
        return false;
    }
    closed_ = true;
    return closeTarget();
}

bool Output::fail(std::string_view cause) {
    keepFirstCause(failure_, cause);
    return false;
}

}  // namespace modinv
