/*
 * Runs a libvterm terminal and reads its screen back as cells, text and a cursor. Bytes go in
 * through feed, or through feed_mending, which repairs broken UTF-8 and passes the result on in
 * pieces. While it takes them, libvterm calls back with the object's address to report answers,
 * cursor visibility and, once marking is on, changed cells. Positions are 1-based outside and
 * 0-based in libvterm, so each crossing adds or takes off one.
 */
#include "vterm/vt_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstdio>

namespace vtcell {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC comes here and gives e2 82 ac: the top four bits, then six and six.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// The screen's callbacks: the terminal's properties always, the damage only once changed
// cells are marked.
struct DamageHook {
  // Kept in both sets of callbacks, since turning on the marking replaces the first set and the
  // cursor's visibility must still be followed.
  static int on_property(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<VtScreen*>(self)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
  static int on_damage(VTermRect rect, void* self) {
    auto* screen = static_cast<VtScreen*>(self);
    // The rectangle is 0-based and its ends are exclusive. Cells lie row after row: on 80 columns,
    // row 1 and column 2 is index 82.
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int col = rect.start_col; col < rect.end_col; ++col) {
        screen->changed_[static_cast<std::size_t>(row * screen->cols_ + col)] = true;
      }
    }
    return 1;
  }
  static VTermScreenCallbacks callbacks(bool damage) {
    VTermScreenCallbacks callbacks{};
    if (damage) callbacks.damage = &on_damage;
    callbacks.settermprop = &on_property;
    return callbacks;
  }
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(col " << p.col << ", row " << p.row << ")";
}

VtScreen::VtScreen(int cols, int rows, Answer answer)
    : cols_(cols), rows_(rows), answer_(std::move(answer)) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtScreen::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the callbacks must outlive this constructor. One
  // static set serves every screen, as the object itself is passed separately.
  static const VTermScreenCallbacks callbacks = DamageHook::callbacks(false);
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Comes after the callbacks are set, so the properties that the reset announces reach
  // on_property.
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  // Frees the screen layer too, which belongs to the terminal.
  vterm_free(vt_);
}

void VtScreen::on_output(const char* bytes, std::size_t len, void* self) {
  auto* screen = static_cast<VtScreen*>(self);
  if (screen->answer_) screen->answer_(bytes, len);
}

void VtScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  // An empty changed_ means that marking was never turned on, so there is no damage to collect.
  if (!changed_.empty()) vterm_screen_flush_damage(screen_);
}

// The start of a character is held in pending_ across calls, so one split between two calls is
// still joined and nothing of it is shown until its last byte comes.
void VtScreen::feed_mending(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool continuation = b >= 0x80 && b < 0xC0;
    if (needed_ > 0) {
      if (continuation) {
        pending_.push_back(c);
        if (--needed_ == 0) out += std::exchange(pending_, {});
        continue;
      }
      // The byte that cut the character short is not used up here: it goes on to the tests below.
      // So e2 82 x gives one replacement character and then x.
      out += kReplacement;
      pending_.clear();
      needed_ = 0;
    }
    if (b < 0x80) {
      out.push_back(c);
    } else if (b >= 0xC2 && b < 0xF5) {
      pending_.push_back(c);
      needed_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    } else {
      out += kReplacement;
    }
  }
  send(out);
}

void VtScreen::send(std::string_view bytes) {
  // The emulator takes a run of text on its stack: long runs go in pieces, as a terminal
  // would read them, each ending between characters, which the emulator needs.
  constexpr std::size_t kPiece = 4096;
  const auto continues = [&bytes](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    // If byte 4096 is the second of a three-byte character, the piece grows to 4098 bytes. The
    // check against the size stops this at the end of the text.
    std::size_t end = std::min(at + kPiece, bytes.size());
    while (continues(end)) ++end;
    feed(bytes.substr(at, end - at));
    at = end;
  }
}

void VtScreen::resize(int cols, int rows) {
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
  rows_ = rows;
}

void VtScreen::set_utf8(bool on) {
  vterm_set_utf8(vt_, on ? 1 : 0);
  // The text's decoding is chosen at a reset.
  vterm_screen_reset(screen_, 1);
}

Cell VtScreen::cell(int col, int row) const {
  return cell_at(screen_, col, row);
}

bool VtScreen::combined(int col, int row) const {
  VTermScreenCell c{};
  // The first character fills slot 0 and combining ones follow, with a zero after the last, so a
  // filled slot 1 is enough to tell.
  return vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c) != 0 && c.chars[0] != 0 &&
         c.chars[1] != 0;
}

std::string VtScreen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell c{};
    if (vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c) == 0) break;
    // A cell never written holds no character; it counts as a space so that later columns keep
    // their place.
    if (c.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      append_utf8(text, static_cast<char32_t>(c.chars[i]));
    }
  }
  // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Position VtScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

std::string VtScreen::rows_dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + row_text(row) + "|\n";
  }
  return out;
}

// Calling it again clears the earlier marks and starts afresh. The marks get their size before the
// damage callback is set, because that callback indexes them.
void VtScreen::mark_changed_cells() {
  changed_.assign(static_cast<std::size_t>(cols_ * rows_), false);
  // Cell by cell, so no change waits for a merge; what came before is not marked.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  static const VTermScreenCallbacks callbacks = DamageHook::callbacks(true);
  vterm_screen_set_callbacks(screen_, &callbacks, this);
}

std::pair<int, int> VtScreen::changed_inside_outside(int left, int top, int right,
                                                     int bottom) const {
  int inside = 0, outside = 0;
  for (int row = 1; row <= rows_; ++row) {
    for (int col = 1; col <= cols_; ++col) {
      // Without marking there is nothing to count, and both numbers stay 0.
      if (changed_.empty() || !changed_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]) {
        continue;
      }
      const bool in = col >= left && col <= right && row >= top && row <= bottom;
      ++(in ? inside : outside);
    }
  }
  return {inside, outside};
}

}  // namespace vtcell
