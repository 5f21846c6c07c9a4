//===- tools/treecoll/Main.cpp - Entry point of the treecoll tool ---===//
#include <iostream>

#include "tools/treecoll/Tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  treecoll::TToolIO io{std::cin, std::cout, std::cerr};
  const int status = treecoll::runTreecoll(argc, argv, io);
  std::cout.flush();
  return status;
}
