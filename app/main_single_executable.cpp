// On Windows devbench.exe is one executable: the program loads no module of its own (see
// app/CMakeLists.txt), and main is the entry itself.
#include "app/frame_entry.h"

int main(int argc, char** argv) { return DevbenchFrameMain(argc, argv); }
