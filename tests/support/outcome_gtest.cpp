/*
 * Carries an Outcome's verdict and message over into the GoogleTest result an assertion prints.
 */
#include <gtest/gtest.h>

#include "support/outcome.hpp"

namespace testsupport {

Outcome::operator testing::AssertionResult() const {
  if (ok_) return testing::AssertionSuccess() << message_;
  return testing::AssertionFailure() << message_;
}

}  // namespace testsupport
