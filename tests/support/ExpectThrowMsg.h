//===- support/ExpectThrowMsg.h - Check an exception's type and exact message -===//
//
// Our message texts are part of the API, so tests check the type and the text in one step. A
// reading error may go on with where it happened, " (TTask.Hours, stream offset 123)": the
// text checked is the message up to that place.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quorvel_test {
/// `Message` without the place that a reading error adds in parentheses at its end.
inline std::string MessageText(const std::string& Message) {
  const size_t at = Message.rfind(" (");
  if (at == std::string::npos || Message.back() != ')') return Message;
  const bool place = Message.find("stream offset ", at) != std::string::npos;
  return place ? Message.substr(0, at) : Message;
}
}  // namespace quorvel_test

#define EXPECT_THROW_MSG(statement, exception_type, expected_message)                \
  do {                                                                               \
    bool quorvel_caught_ = false;                                                    \
    try {                                                                            \
      statement;                                                                     \
    } catch (const exception_type& e) {                                              \
      quorvel_caught_ = true;                                                        \
      EXPECT_EQ(quorvel_test::MessageText(e.what()), std::string(expected_message)); \
    }                                                                                \
    EXPECT_TRUE(quorvel_caught_) << "expected " #exception_type " from " #statement; \
  } while (false)
