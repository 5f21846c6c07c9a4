// The demo's node class, TSampleNode, for blocks that use it.
#include <string>

#include "examples/SampleNode.h"

inline void DocBlock() {
