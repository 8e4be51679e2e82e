#include "console_io.h"

#include <utility>

namespace modinv {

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

int Input::fail(std::string cause) {
    if (failure_.empty()) {
        failure_ = cause.empty() ? "unknown error" : std::move(cause);
    }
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

bool Output::fail(std::string cause) {
    if (failure_.empty()) {
        failure_ = cause.empty() ? "unknown error" : std::move(cause);
    }
    return false;
}

}  // namespace modinv
