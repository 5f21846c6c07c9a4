//===- host/Application.cpp - The application object and its message box -===//
#include "host/Application.h"

#include <cstdio>
#include <utility>

namespace host {

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

int32_t TApplication::MessageBox(const std::string& Text, const std::string& Caption,
                                 int32_t Flags) {
  if (FBackend != nullptr) return FBackend->MessageBox(Text, Caption, Flags);
  return IDOK;
}

TMessageBoxBackend* TApplication::SetMessageBoxBackend(TMessageBoxBackend* Backend) noexcept {
  return std::exchange(FBackend, Backend);
}

namespace {

class TStandardErrorBoxes : public TMessageBoxBackend {
 public:
  int32_t MessageBox(const std::string& Text, const std::string& Caption, int32_t) override {
    std::fprintf(stderr, "%s\n%s\n", Caption.c_str(), Text.c_str());
    std::fflush(stderr);
    return IDOK;
  }
};

}  // namespace

TMessageBoxBackend& StandardErrorMessageBoxes() {
  static auto* boxes = new TStandardErrorBoxes;
  return *boxes;
}

TApplication* Application() {
  // Never destroyed: the unit shut-down shows its notice from a static destructor.
  static TApplication* application = new TApplication(nullptr);
  return application;
}

}  // namespace host
