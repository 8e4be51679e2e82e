// Input and Output, whatever lies under them: one character of look-ahead;
// the end of the input and a failure, each kept once met; the first cause of
// a failure kept; and nothing reaching what lies under an output once it has
// failed or been closed.

#include "console_io.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using modinv::Input;
using modinv::Output;

// Gives its characters, then the end or a failure with the given causes, one
// after another for as long as it is asked, and counts how often it is asked.
class Characters : public Input {
  public:
    Characters(std::string text, std::vector<std::string> failures)
        : text_(std::move(text)), failures_(std::move(failures)) {}

    int reads = 0;

  protected:
    int readCharacter() override {
        const std::size_t at = static_cast<std::size_t>(reads++);
        if (at < text_.size()) {
            return static_cast<unsigned char>(text_[at]);
        }
        const std::size_t failure = at - text_.size();
        return failure < failures_.size() ? fail(failures_[failure]) : kEnd;
    }

  private:
    std::string text_;
    std::vector<std::string> failures_;
};

TEST(Input, PeeksWithoutTakingAndGivesEveryByteAsItself) {
    Characters input("a\xff", {});
    EXPECT_EQ(input.peek(), 'a');
    EXPECT_EQ(input.peek(), 'a');
    EXPECT_EQ(input.get(), 'a');
    EXPECT_EQ(input.get(), 0xff);
    EXPECT_EQ(input.reads, 2);
}

// The end and a failure are met once; every later read meets them again
// without asking what lies under the input, and the first cause is the one kept.
TEST(Input, KeepsTheEndAndTheFirstFailure) {
    Characters ended("7", {});
    EXPECT_EQ(ended.get(), '7');
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(ended.get(), Input::kEnd);
        EXPECT_EQ(ended.peek(), Input::kEnd);
    }
    EXPECT_EQ(ended.reads, 2);
    EXPECT_FALSE(ended.hasFailed());

    Characters failed("", {"Input/output error", "Bad file descriptor"});
    EXPECT_EQ(failed.get(), Input::kFailed);
    EXPECT_EQ(failed.get(), Input::kFailed);
    EXPECT_EQ(failed.reads, 1);
    EXPECT_EQ(failed.failure(), "Input/output error");

    Characters unexplained("", {""});
    EXPECT_EQ(unexplained.get(), Input::kFailed);
    EXPECT_EQ(unexplained.failure(), "unknown error");
}

// Records each call that reaches it, and fails the one it is told to.
class Recorder : public Output {
  public:
    explicit Recorder(std::string failing = "") : failing_(std::move(failing)) {}

    std::vector<std::string> calls;

  protected:
    bool writeText(std::string_view text) override { return answer("write " + std::string(text)); }
    bool flushText() override { return answer("flush"); }
    bool closeTarget() override { return answer("close"); }

  private:
    bool answer(const std::string& call) {
        calls.push_back(call);
        return call != failing_ || fail("No space left on device");
    }

    std::string failing_;
};

struct AfterwardsCase {
    const char* name;
    const char* failing;
    std::vector<std::string> reached;
    const char* failure;
};

// Once the output has failed, or has been closed, nothing more reaches what
// lies under it, and every call says so; the cause kept is the first.
TEST(Output, PassesNothingOnAfterAFailureOrTheClose) {
    const AfterwardsCase cases[] = {
        {"a write fails", "write b", {"write a", "write b"}, "No space left on device"},
        {"a flush fails", "flush", {"write a", "write b", "flush"}, "No space left on device"},
        {"closed", "", {"write a", "write b", "flush", "close"}, ""},
        {"the close fails",
         "close",
         {"write a", "write b", "flush", "close"},
         "No space left on device"},
    };
    for (const AfterwardsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder output(c.failing);
        const bool whole =
            output.write("a") && output.write("b") && output.flush() && output.close();
        EXPECT_EQ(whole, std::string(c.failing).empty());
        EXPECT_FALSE(output.write("c"));
        EXPECT_FALSE(output.flush());
        EXPECT_FALSE(output.close());
        EXPECT_EQ(output.calls, c.reached);
        EXPECT_EQ(output.failure(), c.failure);
    }
}

// A close that flushes first, as a file's does, can fail twice; the first
// cause is the one the user is told, since the second follows from it.
class FailingFlushThenClose : public Output {
  protected:
    bool writeText(std::string_view /*text*/) override { return true; }
    bool flushText() override { return fail("No space left on device"); }
    bool closeTarget() override {
        flushText();
        return fail("Bad file descriptor");
    }
};

TEST(Output, KeepsTheFirstCauseOfOneCall) {
    FailingFlushThenClose output;
    EXPECT_TRUE(output.write("a"));
    EXPECT_FALSE(output.close());
    EXPECT_EQ(output.failure(), "No space left on device");
}

}  // namespace
