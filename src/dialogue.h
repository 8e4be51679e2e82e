#ifndef MODINV_DIALOGUE_H
#define MODINV_DIALOGUE_H

#include <functional>

#include "console_io.h"
#include "modular_inverse.h"

namespace modinv {

// The exit statuses of a run.
constexpr int kDialogueCompleted = 0;  // the dialogue reached its end, all output written
constexpr int kInputEnded = 1;         // the input ended before both numbers were read
constexpr int kStreamFailed = 2;       // the input could not be read or the output written

// Told the pair that the inverse is computed for, just before it is computed:
// the integer as entered and as reduced, and the modulus. A host that shows
// more than a terminal does learns it here, and the dialogue's output stays
// what a terminal shows.
using InverseWatcher = std::function<void(Number entered, Number integer, Number modulus)>;

// Holds the program's whole dialogue: greets the user, reads a modulus (a
// natural number) and a non-zero integer from `input`, reduces the integer,
// prints its inverse or the reason there is none, and waits for Enter. Every
// prompt, message and result goes to `output`, which is flushed before every
// read.
//
// An entry that is not a whole number in the 32-bit range is answered with one
// line on `output`; the rest of its input line is dropped and the prompt comes
// again. If the input ends before both numbers are read, the open line is ended,
// the reason goes to `errors` as one line, and the result is kInputEnded.
//
// A failed read, write or flush stops the dialogue at once: nothing more is
// read or prompted, one line naming the failure's cause goes to `errors`, and
// the result is kStreamFailed. The line is written to `errors` in one piece,
// so that another program writing to the same terminal cannot split it.
//
// Once the dialogue is over, whether completed or at the end of input, it
// closes `output`: some file systems report a lost write only then. If the
// close fails, the output has failed.
//
// `watchInverse`, if given, is told the pair before the inverse is computed.
//
// Returns the exit status: kDialogueCompleted only when the dialogue reached
// its end and every byte of its output was accepted.
int runDialogue(Input& input, Output& output, Output& errors,
                const InverseWatcher& watchInverse = {});

}  // namespace modinv

#endif  // MODINV_DIALOGUE_H
