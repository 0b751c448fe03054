#pragma once
// A check's result with the reason it failed: what the helpers shared by tests, bench and
// tools return, without a test framework. A test's GoogleTest assertion shows the reason
// through the conversion below, which only the GoogleTest layer defines
// (test_support_gtest), so a program that never converts never links GoogleTest.
#include <sstream>
#include <string>

namespace testing {
class AssertionResult;
}

namespace testsupport {

class Outcome {
 public:
  static Outcome success() { return Outcome(true); }
  static Outcome failure() { return Outcome(false); }

  // Implicit, as GoogleTest's own result is, so a test reads either the same way.
  operator bool() const { return ok_; }
  const std::string& message() const { return message_; }

  template <typename T>
  Outcome& operator<<(const T& value) {
    std::ostringstream text;
    text << value;
    message_ += text.str();
    return *this;
  }

  operator testing::AssertionResult() const;

 private:
  explicit Outcome(bool ok) : ok_(ok) {}

  bool ok_;
  std::string message_;
};

}  // namespace testsupport
