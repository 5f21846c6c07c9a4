//===- fuzz/FuzzInput.h - Reads typed choices out of a fuzzer's input -*- C++ -*-===//
//
// A cursor over the bytes libFuzzer hands a target. Running past the end yields zeros, so that
// every input is a complete program of operations and the fuzzer never wastes a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/classes/ByteOrder.h"

namespace quorvel_fuzz {

class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

  bool Empty() const noexcept { return FPos >= FSize; }
  size_t Remaining() const noexcept { return FPos < FSize ? FSize - FPos : 0; }

  uint8_t Byte() noexcept { return FPos < FSize ? FData[FPos++] : 0; }
  uint16_t Word() noexcept {
    const uint8_t bytes[2] = {Byte(), Byte()};  // braces read the two in order
    return host::LoadLE16(bytes);
  }
  /// Up to `Max` bytes, taken as they stand.
  std::string Bytes(size_t Max) {
    const size_t n = Remaining() < Max ? Remaining() : Max;
    std::string s(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return s;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

}  // namespace quorvel_fuzz
