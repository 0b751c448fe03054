// Every installed header, and a program's own con and rt beside them: the library leaves
// both names free.
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

int con = 1;
int rt = 2;

int probe_own_names() {
  return con + rt + termdemo::console::WhereX();
}
