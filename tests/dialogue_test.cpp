// runDialogue in-process: what a terminal shows while the dialogue waits, and
// inputs that no transcript holds comfortably, which must all come to an end.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What the dialogue writes reaches the screen only when it is flushed.
class Display : public std::streambuf {
  public:
    std::string shown;
    std::string unflushed;

  protected:
    int_type overflow(int_type character) override {
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            unflushed.push_back(traits_type::to_char_type(character));
        }
        return traits_type::not_eof(character);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        unflushed.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        shown += unflushed;
        unflushed.clear();
        return 0;
    }
};

// What the user types arrives a line at a time, and only once the dialogue has
// read all that came before: that is when a terminal makes a program wait.
// Each wait notes the screen as the user sees it then.
class Keyboard : public std::streambuf {
  public:
    Keyboard(std::vector<std::string> lines, const Display& display)
        : lines_(std::move(lines)), display_(display) {}

    struct Wait {
        std::string screen;
        std::string unflushed;
    };
    std::vector<Wait> waits;

  protected:
    int_type underflow() override {
        waits.push_back({display_.shown, display_.unflushed});
        if (next_ == lines_.size()) {
            return traits_type::eof();
        }
        current_ = lines_[next_++];
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_.front());
    }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string current_;
    const Display& display_;
};

constexpr std::string_view kGreeting =
    "Main(): This program obtains a Natural number modulus and a non-zero integer from the user "
    "and calculates the multiplicative inverse of the integer mod the modulus.\n\n";

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Dialogue, ShowsEachPromptBeforeItWaitsForTheUser) {
    Display display;
    Keyboard keyboard({"26\n", "-19\n", "\n"}, display);
    std::istream input(&keyboard);
    std::ostream output(&display);
    std::ostringstream errors;

    EXPECT_EQ(runDialogue(input, output, errors), 0);

    const std::vector<std::string> prompts = {
        "Enter the modulus (a Natural number): ", "Enter the number: ", "Press Enter..."};
    ASSERT_EQ(keyboard.waits.size(), prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        SCOPED_TRACE(prompts[i]);
        EXPECT_EQ(keyboard.waits[i].unflushed, "");
        EXPECT_TRUE(endsWith(keyboard.waits[i].screen, prompts[i])) << keyboard.waits[i].screen;
    }
    EXPECT_EQ(display.shown,
              std::string(kGreeting) +
                  "Enter the modulus (a Natural number): OK, the modulus entered was: 26.\n"
                  "\n"
                  "Now the Integer entered can be negative, but it must be non-zero.\n"
                  "It must be relatively prime with the modulus, but the calculation function "
                  "checks for that, so don't worry about that right now.\n"
                  "Enter the number: \n"
                  "Main(): Reducing the user Integer entered using the modulus... reduced to: 7.\n"
                  "\n"
                  "Main(): The calculated multiplicative inverse of the number is: 15.\n"
                  "\n"
                  "Press Enter...\n");
    EXPECT_EQ(display.unflushed, "");
    EXPECT_EQ(errors.str(), "");
}

std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct HostileInput {
    const char* name;
    std::string input;
    int status;
    std::size_t badEntries;
    const char* transcriptEnd;
};

constexpr std::string_view kBadEntry =
    "The entry is not a whole number from -2147483648 to 2147483647.\n";
const char* const kInverseOf7Mod26 =
    "Main(): The calculated multiplicative inverse of the number is: 15.\n\nPress Enter...\n";
const char* const kEndBeforeModulus = "Enter the modulus (a Natural number): \n";

std::vector<HostileInput> hostileInputs() {
    std::string manyBadLines;
    for (int line = 0; line < 300000; ++line) {
        manyBadLines += "x\n";
    }
    static const char kNotText[] = "\0\xff\x80\x1b[A\n26\n\xc3\xa9\n7\n\n";
    return {
        {"a number of five million digits", std::string(5000000, '9') + "\n26\n7\n\n", 0, 1,
         kInverseOf7Mod26},
        {"a line of five million letters, unended", std::string(5000000, 'z'), 1, 1,
         kEndBeforeModulus},
        {"five million zeros, then 26", std::string(5000000, '0') + "26\n7\n\n", 0, 0,
         kInverseOf7Mod26},
        {"three hundred thousand bad lines", manyBadLines, 1, 300000, kEndBeforeModulus},
        {"bytes that are not text", std::string(kNotText, sizeof kNotText - 1), 0, 2,
         kInverseOf7Mod26},
        {"carriage returns", "26\r\n-19\r\n\r\n", 0, 0, kInverseOf7Mod26},
    };
}

TEST(Dialogue, ComesToAnEndOnAnyInput) {
    for (const HostileInput& hostile : hostileInputs()) {
        SCOPED_TRACE(hostile.name);
        std::istringstream input(hostile.input);
        std::ostringstream output;
        std::ostringstream errors;
        EXPECT_EQ(runDialogue(input, output, errors), hostile.status);
        const std::string transcript = output.str();
        EXPECT_EQ(countOf(transcript, kBadEntry), hostile.badEntries);
        EXPECT_TRUE(endsWith(transcript, hostile.transcriptEnd))
            << transcript.substr(transcript.size() > 200 ? transcript.size() - 200 : 0);
    }
}

}  // namespace
