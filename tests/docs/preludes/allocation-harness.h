// The allocation harness of the test programs, and the operation under test.
#include <cstdint>
#include <exception>

#include "support/FailingAllocator.h"

void Operation();

inline void DocBlock() {
