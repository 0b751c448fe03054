#pragma once
// Turns screen-model changes into the bytes the output receives, in one buffer that
// the console writes out before it waits. The ANSI renderer remembers what the terminal
// shows (cursor, attribute) so it sends only what changed. Only the renderer adds to its
// buffer; the console sends what is pending and says so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/codes.hpp"
#include "console/screen.hpp"

namespace termdemo::console {

class Renderer : public ScreenObserver {
 public:
  // What has been built since the last bytes went out; they have gone out once marked
  // sent. Taking them does both.
  virtual std::string_view pending() const { return out_; }
  void mark_sent() {
    out_.clear();
    forget_sent();
  }
  std::string take_pending() {
    std::string sent(pending());
    mark_sent();
    return sent;
  }

  // Brings the terminal to the model's screen and cursor before the pending bytes go out.
  virtual void prepare_flush(const Screen& screen) = 0;

  // Draws the whole screen again from the model, whatever the terminal shows now (after a
  // stop another program may have drawn on it).
  virtual void redraw(const Screen& screen) = 0;

  // From a fault's signal handler, after the pending bytes: what makes the report begin
  // where the model has its cursor. Built in `room`, as a handler must not allocate.
  using TailRoom = std::array<char, 16>;
  virtual std::string_view fault_tail(const Screen& screen, TailRoom& room) const = 0;

 protected:
  // What a renderer remembers of the bytes in its buffer, once they are gone.
  virtual void forget_sent() {}

  std::string out_;
};

class AnsiRenderer final : public Renderer {
 public:
  // The terminal's attribute has just been reset to its default rendition.
  explicit AnsiRenderer(std::uint8_t shown_attr = kDefaultAttr) : shown_attr_(shown_attr) {}

  // Start-up: the terminal back to its default rendition, pending until the cursor
  // question goes out with it.
  void start();
  static std::string cursor_question();
  // Start-up without a usable answer: the terminal's cursor to the corner.
  void home();

  // A terminal larger than the screen model: its own scrolling and line deletion reach
  // rows or columns the model does not have.
  void set_terminal_larger(bool taller, bool wider) {
    terminal_taller_ = taller;
    terminal_wider_ = wider;
  }
  // The terminal's size now; until told, the model's. Where the terminal has fewer columns
  // or rows than the model, nothing is sent beyond them and the cursor stops at its edge;
  // the model keeps the cells it cannot show, for a redraw once it has them again.
  void set_terminal_size(unsigned columns, unsigned rows) {
    terminal_columns_ = columns;
    terminal_rows_ = rows;
  }

  void on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) override;
  void on_put_run(const Screen& screen, std::uint8_t x, std::uint8_t y,
                  std::string_view text) override;
  void on_next_row(const Screen&) override {}
  void on_scroll(const Screen& screen) override;
  // What the window showed reaches the terminal, however briefly.
  void before_clear(const Screen& screen) override { pay_rows(screen); }
  void on_clear(const Screen& screen) override;
  void on_delete_line(const Screen& screen, std::uint8_t row) override;
  void on_clear_to_end_of_line(const Screen& screen) override;
  void on_insert_line(const Screen& screen, std::uint8_t row) override;
  void prepare_flush(const Screen& screen) override;

  // The program's wish for the terminal's cursor, sent with the next update and again after
  // a redraw; nothing is sent while it is what the terminal shows.
  void set_cursor_hidden(bool hidden) { cursor_hidden_ = hidden; }
  bool cursor_hidden() const { return cursor_hidden_; }
  // The cursor shown again, built in `room`, for a signal handler.
  static std::string_view cursor_show(TailRoom& room);

  // What the terminal shows; unknown after bytes whose effect on it we cannot predict.
  void set_terminal_cursor(std::uint8_t x, std::uint8_t y) {
    tx_ = x;
    ty_ = y;
  }
  std::uint8_t shown_attr() const { return shown_attr_; }

  // What was pending is dropped: the model holds its effect already.
  void redraw(const Screen& screen) override;
  std::string_view fault_tail(const Screen& screen, TailRoom& room) const override;

  // The terminal back to its default rendition on the way out, for a program that asks
  // for it: added to the pending bytes, or built in `room` for a signal handler.
  void reset_rendition();
  static std::string_view rendition_reset(TailRoom& room);

 private:
  // The buffer, for anything but the next byte of the open character: that ends it.
  std::string& out();
  void close_open_character();
  void forget_sent() override { open_ = {}; }
  void move_to(std::uint8_t x, std::uint8_t y);
  void move_to(std::pair<std::uint8_t, std::uint8_t> at) { move_to(at.first, at.second); }
  // The model's top-left columns and rows that the terminal has.
  int shown_columns(const Screen& screen) const;
  int shown_rows(const Screen& screen) const;
  bool shown(const Screen& screen, int x, int y) const {
    return x <= shown_columns(screen) && y <= shown_rows(screen);
  }
  // The model's cursor, or the nearest cell the terminal has.
  std::pair<std::uint8_t, std::uint8_t> cursor_shown(const Screen& screen) const;
  // The last window row the terminal shows.
  int bottom_shown(const Screen& screen) const;
  bool taller(const Screen& screen) const {
    return terminal_taller_ || terminal_rows_ > screen.height();
  }
  bool wider(const Screen& screen) const {
    return terminal_wider_ || terminal_columns_ > screen.width();
  }
  void show_attr(std::uint8_t attr);
  void send_cell(const Screen& screen, std::uint8_t x, std::uint8_t y);
  // `text`, printable ASCII in `attr`, from column `x` of row `y` at once: what send_cell
  // sends for each of its cells in turn.
  void send_run(const Screen& screen, std::uint8_t x, std::uint8_t y, std::string_view text,
                std::uint8_t attr);
  // The terminal's cursor after text that ends in column `last` of row `y`.
  void cursor_after(const Screen& screen, int last, std::uint8_t y);
  // Row `y` of the whole screen's redraw, over a terminal just erased, up to column `width`.
  void draw_erased_row(const Screen& screen, std::uint8_t y, int width);
  bool continues_character(const Cell& cell, std::uint8_t x, std::uint8_t y) const;
  // Columns `left` to `right` of `row`, from the model.
  void redraw_row(const Screen& screen, std::uint8_t row, int left, int right);
  // Whether the terminal can move the window's rows itself: the window spans its width, or
  // the model's where the terminal has nothing to show beyond it.
  bool rows_move_on_terminal(const Screen& screen) const;
  // Row `row` to the window's bottom up one row, by the terminal, in a scrolling region
  // when the window is not the terminal's full height; on a shorter terminal down to its
  // last row, which is then drawn from the model. `last` sends what does it.
  // `refill` is whether that last row is then drawn: not after an insertion, which pushes
  // the row below it out of sight.
  using Emitter = void (*)(std::string& out);
  void move_rows_on_terminal(const Screen& screen, std::uint8_t row, Emitter last,
                             bool refill = true);
  // The scrolling region the terminal has; none is the whole screen.
  void set_region(std::optional<std::pair<std::uint8_t, std::uint8_t>> region);
  // Whether rows `top` to the window's bottom, just moved in the model, move on the
  // terminal too: not where it shows rows owed among them, which the model has moved
  // already.
  bool moves_on_terminal(const Screen& screen, std::uint8_t top) const;
  // Rows `top` to the window's bottom changed in the model and are drawn later, once.
  void owe_rows(const Screen& screen, std::uint8_t top);
  // Draws what is owed.
  void pay_rows(const Screen& screen);
  bool owes(int left, int right, int y) const {
    return owed_ && y >= owed_->top && y <= owed_->bottom && left >= owed_->left &&
           right <= owed_->right;
  }

  std::uint8_t shown_attr_;
  bool terminal_taller_ = false;
  bool terminal_wider_ = false;
  unsigned terminal_columns_ = 0, terminal_rows_ = 0;  // 0: as the model
  std::optional<std::uint8_t> tx_, ty_;
  // Wanted, and what the terminal shows once the pending bytes are out; unknown after a
  // redraw, which follows a stop (where the cursor was shown) or a resize (where it was not).
  bool cursor_hidden_ = false;
  std::optional<bool> terminal_cursor_hidden_ = false;
  // A multi-byte character not yet whole: its bytes so far are the last in the buffer, the
  // first at (x, y); it takes `left` more, the next from `low` to `high`. `edge` is the
  // last column the terminal shows.
  struct OpenCharacter {
    int sent = 0, left = 0;
    std::uint8_t low = 0, high = 0;
    std::uint8_t x = 0, y = 0, edge = 0;
  };
  OpenCharacter open_;
  // Cells whose model has changed since the terminal last showed them, as the model's
  // changes to rows that the terminal cannot move itself leave them; text placed there is
  // not sent, as these are drawn from the model before the terminal is next looked at.
  std::optional<Rect> owed_;
  // Set by a row move and kept for the next ones of the update: reset before it goes out.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> region_;
  // All the terminal has beyond the model is blank in the default background, as an erase
  // of the whole screen in it leaves it; nothing is ever drawn there, and moving its rows
  // keeps it so when the rows they free are blank in that background too.
  bool beyond_blank_ = false;
};

// Output that is no terminal: text and line feeds only, from the same model. Its bytes go
// into a buffer of its own, which the screen writes text into directly.
class PlainRenderer final : public Renderer {
 public:
  std::string_view pending() const override { return {buffer_.get(), used_}; }

  // Room for `size` more bytes at the end of the buffer, kept once taken.
  char* room(std::size_t size) {
    if (capacity_ - used_ < size) grow(size);
    return buffer_.get() + used_;
  }
  // The same without growing: null when there is not room enough now.
  char* free_room(std::size_t size) {
    return capacity_ - used_ >= size ? buffer_.get() + used_ : nullptr;
  }
  void take(std::size_t size) { used_ += size; }

  void on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) override;
  void on_put_run(const Screen&, std::uint8_t, std::uint8_t, std::string_view text) override {
    append(text);
  }
  void on_next_row(const Screen&) override { append('\n'); }
  void on_scroll(const Screen& screen) override;
  void on_clear(const Screen& screen) override {
    if (!screen.window_is_screen()) append_window(screen);
  }
  void on_delete_line(const Screen&, std::uint8_t) override {}
  // The blanks, as a smaller window's clear writes them; an insertion, like a deletion,
  // writes nothing.
  void on_clear_to_end_of_line(const Screen& screen) override;
  void on_insert_line(const Screen&, std::uint8_t) override {}
  void prepare_flush(const Screen&) override {}
  // A file keeps what it was given.
  void redraw(const Screen&) override {}
  std::string_view fault_tail(const Screen&, TailRoom&) const override { return {}; }

 private:
  void forget_sent() override { used_ = 0; }
  void grow(std::size_t size);
  void append(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    take(text.size());
  }
  void append(char c) {
    *room(1) = c;
    take(1);
  }
  void append_row(const Screen& screen, std::uint8_t row);
  // A smaller window's rows, as a file shows its clear.
  void append_window(const Screen& screen);

  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0, capacity_ = 0;
};

// CUP: ESC [ row ; column H, in its short forms for column 1 and the corner.
void cup(std::string& out, std::uint8_t x, std::uint8_t y);

// SGR: the parameters that take the terminal from attribute `from` to `to`; nothing when
// they show the same.
void sgr_change(std::string& out, std::uint8_t from, std::uint8_t to);

}  // namespace termdemo::console
