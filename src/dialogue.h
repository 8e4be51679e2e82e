#ifndef MODINV_DIALOGUE_H
#define MODINV_DIALOGUE_H

#include <functional>
#include <iosfwd>
#include <string>

#include "modular_inverse.h"

// The exit statuses of a run.
constexpr int kDialogueCompleted = 0;  // the dialogue reached its end, all output written
constexpr int kInputEnded = 1;         // the input ended before both numbers were read
constexpr int kStreamFailed = 2;       // the input could not be read or the output written

// Says, in the system's own words, why a stream failed: for instance "No space
// left on device". Only the caller knows what lies under its streams.
using FailureCause = std::function<std::string(const std::ios& failed)>;

// Closes what lies under the output once the dialogue is over, and says
// whether that succeeded; a failure there is a failure of the output.
using OutputCloser = std::function<bool()>;

// Told the pair that the inverse is computed for, just before it is computed:
// the integer as entered and as reduced, and the modulus. A host that shows
// more than a terminal does learns it here, and the dialogue's output stays
// what a terminal shows.
using InverseWatcher = std::function<void(Number entered, Number integer, Number modulus)>;

// Holds the program's whole dialogue on the given streams: greets the user,
// reads a modulus (a natural number) and a non-zero integer from `input`,
// reduces the integer, prints its inverse or the reason there is none, and
// waits for Enter. Every prompt, message and result goes to `output`, which is
// flushed before every read.
//
// An entry that is not a whole number in the 32-bit range is answered with one
// line on `output`; the rest of its input line is dropped and the prompt comes
// again. If the input ends before both numbers are read, the open line is ended,
// the reason goes to `errors` as one line, and the result is kInputEnded.
//
// A failed stream stops the dialogue at once. `output` has failed once it is
// no longer good (a write or a flush was refused); `input` has failed when it
// is bad, which a stream buffer signals by throwing from a read (the end of
// input leaves it only at its end). Nothing more is read or prompted; one line
// naming `causeOf` the failed stream goes to `errors`, and the result is
// kStreamFailed. The line is written to `errors` in one piece, so that another
// program writing to the same terminal cannot split it.
//
// Once the dialogue is over, whether completed or at the end of input, the
// output is closed with `closeOutput`, if given: some file systems report a
// lost write only then. If the close fails, the output has failed.
//
// `watchInverse`, if given, is told the pair before the inverse is computed.
//
// Returns the exit status: kDialogueCompleted only when the dialogue reached
// its end and every byte of its output was accepted.
int runDialogue(std::istream& input, std::ostream& output, std::ostream& errors,
                const FailureCause& causeOf, const OutputCloser& closeOutput = {},
                const InverseWatcher& watchInverse = {});

#endif  // MODINV_DIALOGUE_H
