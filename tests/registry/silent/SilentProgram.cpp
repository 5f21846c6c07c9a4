//===- tests/registry/silent/SilentProgram.cpp - A program that uses the library and exits -===//
//
// Loads and exits, so that the unit's start-up and shut-down both run; run as a process, it must
// write nothing to standard output or standard error.
#include "Treecoll.h"

int main() {
  Treecoll::TTreeCollection root(nullptr);
  root.Add("child", "TTreeCollection");
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(&root, &stream);
  return stream.GetSize() == 33 ? 0 : 1;
}
