// Runs the real program on the installation in the current directory, and ends as soon as the
// main window's first frame is on the screen: what a user waits for, from exec to that frame.
#include "first_frame.h"
#include "main/program.h"

int main(int argc, char** argv) { return runProgram(argc, argv, bench::endAtFirstFrame); }
