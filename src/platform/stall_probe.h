#pragma once
// How long the window stood still, for end-to-end runs: with TARVOLIN_STALL_PROBE naming a
// file, a timer ticks every 10 ms on the window's thread from the event loop's start, and when
// the loop ends the file gets the longest gaps between two ticks. A gap is counted twice: whole,
// and without the time the hourglass was shown in it (the long steps that say they are long,
// through the pointer service). Without the variable nothing of it runs.
namespace platform {

// Call once the application object exists, before its event loop runs.
void startStallProbe();

} // namespace platform
