#pragma once
// Pseudo-terminals for the programs and descriptors under test.
#include <optional>

namespace testsupport {

struct PtyEnds {
  int master = -1;
  int slave = -1;
};

// A new pseudo-terminal of `cols` by `rows` (0 by 0 reports no size), both ends
// close-on-exec, so no other child inherits them. Empty, with errno set, when there is
// none to be had.
std::optional<PtyEnds> open_pty(unsigned short cols = 0, unsigned short rows = 0);

}  // namespace testsupport
