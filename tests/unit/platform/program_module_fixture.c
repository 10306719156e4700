/* The smallest module with an entry: what the program module test loads. */
int FixtureEntry(int argc, char** argv) {
  (void)argv;
  return 40 + argc;
}
