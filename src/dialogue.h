#ifndef MODINV_DIALOGUE_H
#define MODINV_DIALOGUE_H

#include <iosfwd>

// Holds the program's whole dialogue on the given streams: greets the user,
// reads a modulus (a natural number) and a non-zero integer from `input`,
// reduces the integer, prints its inverse or the reason there is none, and
// waits for Enter. Every prompt, message and result goes to `output`, which is
// flushed before every read.
//
// An entry that is not a whole number in the 32-bit range is answered with one
// line on `output`; the rest of its input line is dropped and the prompt comes
// again. If the input ends before both numbers are read, the open line is ended,
// the reason goes to `errors` as one line, and the result is 1.
//
// Returns the exit status: 0 when the dialogue reached its end, 1 otherwise.
int runDialogue(std::istream& input, std::ostream& output, std::ostream& errors);

#endif  // MODINV_DIALOGUE_H
