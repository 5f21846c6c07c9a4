//===- host/classes/filer/Restore.h - A variable given back its value at a scope's end -*- C++
//-*-===//
//
// Internal to the component streaming sources; not installed.
#pragma once

#include <type_traits>
#include <utility>

namespace host::filer {

/// Gives a variable its old value back however the scope ends, so that an error leaves the
/// reader or writer as it was before the step.
template <class T>
class TRestore {
 public:
  /// Keeps the value `Variable` has now.
  explicit TRestore(T& Variable) : FVariable(Variable), FOld(Variable) {}
  /// Gives `Variable` the value `Value` for the duration of the scope.
  TRestore(T& Variable, std::type_identity_t<T> Value)
      : FVariable(Variable), FOld(std::move(Variable)) {
    FVariable = std::move(Value);
  }
  ~TRestore() { FVariable = std::move(FOld); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FVariable;
  T FOld;
};

}  // namespace host::filer
