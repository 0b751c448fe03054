/* The code compiled from the project's own sources in a section of its own, with its
   bounds, so that the runtime error report can tell it from the C and C++ runtimes
   linked into the same program. Added to the linker's own script (INSERT), not in its
   place. The project's objects are the ones named *.cpp.o, on their own or in its
   archives; the libraries' members are not. */
SECTIONS
{
  .text.termdemo :
  {
    HIDDEN(__termdemo_code_start = .);
    *.cpp.o(.text .text.*)
    HIDDEN(__termdemo_code_end = .);
  }
}
INSERT BEFORE .text;
