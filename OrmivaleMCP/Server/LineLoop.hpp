#pragma once

namespace ormivale {

class ScanServer;

// Reads lines from `input` and writes each reply, followed by a line feed, to `output` in one
// write, answering every line completely before reading the next. A line ends at a line feed
// (a carriage return before it is dropped); a last line without one is still answered; empty
// lines are skipped; bytes that are not UTF-8 are replaced. A line longer than the server's
// bound is not kept: it is read to its end and answered as an invalid request.
//
// Returns 0 when the input ends, 1 when the output can no longer be written.
int runLineLoop(ScanServer& server, int input, int output);

} // namespace ormivale
