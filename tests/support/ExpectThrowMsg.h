//===- support/ExpectThrowMsg.h - Check an exception's type and exact message -===//
//
// Our message texts are part of the API, so tests check the type and the text in one step.
#pragma once

#include <gtest/gtest.h>

#include <string>

#define EXPECT_THROW_MSG(statement, exception_type, expected_message)                \
  do {                                                                               \
    bool quorvel_caught_ = false;                                                    \
    try {                                                                            \
      statement;                                                                     \
    } catch (const exception_type& e) {                                              \
      quorvel_caught_ = true;                                                        \
      EXPECT_EQ(std::string(e.what()), std::string(expected_message));               \
    }                                                                                \
    EXPECT_TRUE(quorvel_caught_) << "expected " #exception_type " from " #statement; \
  } while (false)
