// runDialogue in-process: what a terminal shows while the dialogue waits,
// inputs that no transcript holds comfortably, which must all come to an end,
// and displays and keyboards that fail.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "memory_console.h"
#include "test_support.h"

namespace {

using modinv::Number;
using modinv::runDialogue;
using modinv::test::countOf;
using modinv::test::kBadEntry;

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
    Display errors;

    EXPECT_EQ(runDialogue(keyboard, display, errors), 0);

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
    EXPECT_EQ(errors.accepted, "");
}

// The computation's reason for there being no inverse goes to the dialogue's
// own output, between its lines, and is flushed with them.
TEST(Dialogue, WritesTheReasonForNoInverseOnItsOwnOutput) {
    Display display;
    Keyboard keyboard({"26\n", "26\n", "\n"}, display);
    Display errors;

    EXPECT_EQ(runDialogue(keyboard, display, errors), 0);
    EXPECT_TRUE(endsWith(display.shown,
                         "Enter the number: \n"
                         "modularInverse(): arguments are not relatively prime. Cannot take "
                         "inverse.\n"
                         "\n"
                         "Main(): The calculated multiplicative inverse of the number is: invalid "
                         "(zero returned).\n"
                         "\n"
                         "Press Enter...\n"))
        << display.shown;
}

struct HostileInput {
    const char* name;
    std::string input;
    int status;
    std::size_t badEntries;
    const char* transcriptEnd;
};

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

// A host is told the pair that the inverse is computed for, the integer as
// entered (the last entry taken, not a refused 0) and as reduced, once a
// run, and nothing when the input ends before it.
TEST(Dialogue, TellsTheWatcherThePairItInverts) {
    struct Case {
        const char* typed;
        std::vector<std::array<Number, 3>> told;  // entered, reduced, modulus
    };
    const Case cases[] = {
        {"26\n-19\n\n", {{-19, 7, 26}}},  {"26\n26\n\n", {{26, 26, 26}}},
        {"26\n52\n\n", {{52, 0, 26}}},    {"0\n-5\nx\n1\n0\n1\n\n", {{1, 1, 1}}},
        {"26\n0\n33\n\n", {{33, 7, 26}}}, {"26\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Display display;
        Keyboard keyboard({c.typed}, display);
        Display errors;
        std::vector<std::array<Number, 3>> told;
        runDialogue(keyboard, display, errors,
                    [&told](Number entered, Number integer, Number modulus) {
                        told.push_back({entered, integer, modulus});
                    });
        EXPECT_EQ(told, c.told);
    }
}

TEST(Dialogue, ComesToAnEndOnAnyInput) {
    for (const HostileInput& hostile : hostileInputs()) {
        SCOPED_TRACE(hostile.name);
        Display display;
        Keyboard keyboard({hostile.input}, display);
        Display errors;
        EXPECT_EQ(runDialogue(keyboard, display, errors), hostile.status);
        const std::string& transcript = display.accepted;
        EXPECT_EQ(countOf(transcript, kBadEntry), hostile.badEntries);
        EXPECT_TRUE(endsWith(transcript, hostile.transcriptEnd))
            << transcript.substr(transcript.size() > 200 ? transcript.size() - 200 : 0);
    }
}

// What the user types in each of the runs whose display is made to fail, and
// the status of the run when nothing fails.
struct Script {
    const char* name;
    std::vector<std::string> lines;
    int status;
};

std::vector<Script> scripts() {
    return {
        {"the worked example", {"26\n", "-19\n", "\n"}, 0},
        {"a zero modulus, a bad entry, no inverse", {"0\n", "x\n", "26\n", "52\n", "\n"}, 0},
        {"the end of input before the number", {"-5\n", "7\n", "0\n"}, 1},
    };
}

struct Outcome {
    int status;
    std::string accepted;
    std::string errors;
    std::size_t readsAfterDisplayFailed;
};

Outcome runWithDisplayFailingFrom(const Script& script, std::size_t failingByte) {
    Display display(failingByte);
    Keyboard keyboard(script.lines, display);
    Display errors;
    const int status = runDialogue(keyboard, display, errors);
    return {status, display.accepted, errors.accepted, keyboard.readsAfterDisplayFailed};
}

// Whatever byte the display refuses, the dialogue stops there: it reads
// nothing more, writes nothing more, and says why with status 2. Only when
// every byte is taken does the run end as it would have.
TEST(DialogueFailure, StopsAtOnceWhenTheDisplayFailsAtAnyByte) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        const Outcome whole = runWithDisplayFailingFrom(script, Display::kNeverFails);
        ASSERT_EQ(whole.status, script.status);

        for (std::size_t byte = 0; byte < whole.accepted.size(); ++byte) {
            SCOPED_TRACE("the display fails from byte " + std::to_string(byte));
            const Outcome failed = runWithDisplayFailingFrom(script, byte);
            EXPECT_EQ(failed.status, 2);
            EXPECT_EQ(failed.readsAfterDisplayFailed, 0U);
            EXPECT_EQ(failed.accepted, whole.accepted.substr(0, byte));
            EXPECT_EQ(failed.errors,
                      "Main(): The output could not be written: No space left on device.\n");
        }
        const Outcome complete = runWithDisplayFailingFrom(script, whole.accepted.size());
        EXPECT_EQ(complete.status, script.status);
        EXPECT_EQ(complete.accepted, whole.accepted);
    }
}

struct Closing {
    const char* name;
    std::vector<std::string> lines;
    std::size_t failingByte;  // the first byte that the display refuses
    bool closes;              // whether the close succeeds
    int status;
    int expectedCloses;
    std::vector<std::string> errorWrites;
};

// Once the dialogue is over, whether it completed or the input ended, the
// output is closed, once; a close that fails is a failed output, status 2,
// reported in place of the end of input. An output that failed part-way is
// not closed: its failure is the one to report. Every report is one write.
TEST(DialogueFailure, ClosesTheOutputAndReportsAFailedClose) {
    const std::string closeFailed =
        "Main(): The output could not be written: No space left on device.\n";
    // Standard error as a terminal shared with other programs sees it: each
    // write is a piece that another program's output could land between.
    constexpr std::size_t whole = Display::kNeverFails;
    const std::vector<Closing> closings = {
        {"completed, closed", {"26\n", "-19\n", "\n"}, whole, true, 0, 1, {}},
        {"completed, the close fails", {"26\n", "-19\n", "\n"}, whole, false, 2, 1, {closeFailed}},
        {"the input ended, closed",
         {"26\n"},
         whole,
         true,
         1,
         1,
         {"Main(): The input ended before the number was entered.\n"}},
        {"the input ended, the close fails", {"26\n"}, whole, false, 2, 1, {closeFailed}},
        {"the output failed part-way", {"26\n", "-19\n", "\n"}, 200, true, 2, 0, {closeFailed}},
    };
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.name);
        Display display(closing.failingByte, !closing.closes);
        Keyboard keyboard(closing.lines, display);
        Display errors;

        EXPECT_EQ(runDialogue(keyboard, display, errors), closing.status);
        EXPECT_EQ(display.closes, closing.expectedCloses);
        EXPECT_EQ(errors.writes, closing.errorWrites);
    }
}

struct ReadError {
    const char* name;
    std::vector<std::string> lines;  // what is read before the keyboard fails
    const char* transcriptEnd;
};

// A read error is not the end of input: the open line is ended, the error is
// reported, and the status is 2, wherever the dialogue was reading. The
// output is not closed after it: the input's failure is the first, and the
// one to name, even where a close would have failed too.
TEST(DialogueFailure, ReportsAReadErrorWhereverItComes) {
    const std::vector<ReadError> readErrors = {
        {"before the modulus", {}, kEndBeforeModulus},
        {"after a bad entry", {"x\n"}, "2147483647.\nEnter the modulus (a Natural number): \n"},
        {"before the number", {"26\n"}, "Enter the number: \n"},
        {"at the pause", {"26\n", "-19\n"}, "Press Enter...\n"},
    };
    for (const ReadError& readError : readErrors) {
        SCOPED_TRACE(readError.name);
        const bool closeFails = true;
        Display display(Display::kNeverFails, closeFails);
        Keyboard keyboard(readError.lines, display, Keyboard::Ending::readError);
        Display errors;

        EXPECT_EQ(runDialogue(keyboard, display, errors), 2);
        EXPECT_EQ(errors.accepted, "Main(): The input could not be read: Input/output error.\n");
        EXPECT_EQ(display.closes, 0);
        EXPECT_TRUE(endsWith(display.shown, readError.transcriptEnd)) << display.shown;
        EXPECT_EQ(display.unflushed, "");
    }
}

}  // namespace
