//===- tools/treecoll/Main.cpp - Entry point of the treecoll tool ---===//
#include <csignal>
#include <istream>
#include <ostream>

#include "host/Application.h"
#include "tools/treecoll/DescriptorBuffer.h"
#include "tools/treecoll/Tool.h"

namespace {

// The library greets its last unload with a notice box, which without a GUI would go to
// standard error after every run; a command-line tool keeps standard error for its own one
// line.
class TNoMessageBoxes final : public host::TMessageBoxBackend {
 public:
  int32_t MessageBox(const std::string&, const std::string&, int32_t) override {
    return host::IDOK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);  // beyond a file-size limit a write fails (EFBIG), and is reported
  // Never destroyed: the notice comes while the process's static objects are destroyed.
  static auto* const noMessageBoxes = new TNoMessageBoxes;
  host::Application()->SetMessageBoxBackend(noMessageBoxes);
  // In this order, so that a closed descriptor is held by the lowest free number.
  treecoll::TDescriptorBuffer inBuffer(0), outBuffer(1), errBuffer(2);
  std::istream in(&inBuffer);
  std::ostream out(&outBuffer), err(&errBuffer);
  err.setf(std::ios::unitbuf);  // each message out at once, whatever follows
  treecoll::TToolIO io{in, out, err};
  return treecoll::RunTreecoll(argc, argv, io);
}
