/* The start-up floor: the least a program can do to bring the menu up on a terminal and
   read its choice, in C with the C library alone. Raw mode, the clear and the menu lines in
   one write, each key echoed in a write of its own, Enter draws the menu again in one
   write, "0" ends. No screen model, no colours, and no cursor question unless run with
   --ask: then it asks where the cursor is first, as termdemo must, and waits for the
   answer, which shows what that round trip costs. Built dynamic and as a static PIE. */
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const char kMenu[] = "\033[H\033[J"
#define MENU_LINE(text) text "\r\n"
#include "support/menu_lines.def"
#undef MENU_LINE
    ;

/* Reads one line with echo; 0 at the end of input. */
static int read_line(char* line, size_t room, size_t* length) {
  *length = 0;
  for (;;) {
    char c;
    if (read(0, &c, 1) != 1) return 0;
    if (c == '\r') return 1;
    if (*length < room) line[(*length)++] = c;
    if (write(1, &c, 1) != 1) return 0;
  }
}

/* Asks where the cursor is and waits for the answer as termdemo does: up to a second for
   each piece, read in as large pieces as come, until its final R. */
static int ask_cursor(void) {
  static const char kQuestion[] = "\033[0m\033[6n";
  if (write(1, kQuestion, sizeof kQuestion - 1) != (ssize_t)(sizeof kQuestion - 1)) return 0;
  for (;;) {
    struct pollfd in = {0, POLLIN, 0};
    char answer[64];
    if (poll(&in, 1, 1000) != 1) return 0;
    const ssize_t n = read(0, answer, sizeof answer);
    if (n <= 0) return 0;
    if (memchr(answer, 'R', (size_t)n) != NULL) return 1;
  }
}

int main(int argc, char** argv) {
  struct termios saved, raw;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
  char line[256];
  size_t length = 0;
  int status = argc > 1 && strcmp(argv[1], "--ask") == 0 && !ask_cursor() ? 1 : 0;
  for (;;) {
    if (write(1, kMenu, sizeof kMenu - 1) != (ssize_t)(sizeof kMenu - 1)) status = 1;
    if (status != 0 || !read_line(line, sizeof line, &length)) break;
    if (length == 1 && line[0] == '0') break;
  }
  tcsetattr(0, TCSANOW, &saved);
  return status;
}
