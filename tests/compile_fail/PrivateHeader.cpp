//===- tests/compile_fail/PrivateHeader.cpp - A user's program sees the public headers only -===//
//
// Built once for each private header of tests/compile_fail/CMakeLists.txt, which it names in
// QUORVEL_PRIVATE_HEADER.
#include "Trcolled.h"
#include "Treecoll.h"
#include "host/Classes.h"
#ifdef QUORVEL_EXPECT_COMPILE_ERROR
#include QUORVEL_PRIVATE_HEADER
#endif
