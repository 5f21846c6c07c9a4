//===- fuzz/hex_codec.cpp - The hex text codec against a plain model of its rules -===//
//
// The input is decoded as text, and the result compared with a decoder written straight from
// the rules of the text form (every CR and LF dropped, a NUL ending the text, an optional
// opening brace, pairs of hex digits up to the closing brace); it is also encoded as bytes,
// and the text must have the exact shape of the form and decode back to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzChecks.h"
#include "text/HexCodec.h"

namespace hc = Treecoll::hexcodec;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"hex codec"};

int Digit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

struct TModelResult {
  hc::THexStop Stop;
  std::vector<uint8_t> Bytes;
};

TModelResult ModelDecode(std::string_view Text) {
  std::string joined;
  for (char c : Text) {
    if (c == '\0') break;
    if (c != '\r' && c != '\n') joined += c;
  }
  size_t i = !joined.empty() && joined[0] == '{' ? 1 : 0;
  TModelResult r{hc::THexStop::Unclosed, {}};
  for (;;) {
    if (i >= joined.size()) return r;
    if (joined[i] == '}') {
      r.Stop = hc::THexStop::Closed;
      return r;
    }
    if (i + 1 >= joined.size()) {
      r.Stop = Digit(joined[i]) >= 0 ? hc::THexStop::Unclosed : hc::THexStop::BadDigit;
      return r;
    }
    const int high = Digit(joined[i]);
    const int low = Digit(joined[i + 1]);
    if (high < 0) {
      r.Stop = hc::THexStop::BadDigit;
      return r;
    }
    if (low < 0) {
      r.Stop = joined[i + 1] == '}' ? hc::THexStop::OddDigits : hc::THexStop::BadDigit;
      return r;
    }
    r.Bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
}

void CheckDecode(std::string_view Text) {
  // An exact-size heap buffer, so that a write past the promised capacity is caught.
  std::vector<uint8_t> out(hc::DecodedCapacity(Text));
  const hc::THexDecoded got = hc::DecodeHexText(Text, out.data());
  const TModelResult expected = ModelDecode(Text);
  if (got.Stop != expected.Stop) kTarget.Fail("stop differs from the model");
  if (got.Bytes != expected.Bytes.size()) kTarget.Fail("byte count differs from the model");
  if (!std::equal(expected.Bytes.begin(), expected.Bytes.end(), out.begin()))
    kTarget.Fail("bytes differ");
  if (got.Offset > Text.size()) kTarget.Fail("offset beyond the text");
  if (got.Stop != hc::THexStop::Closed) (void)hc::DescribeHexStop(got, Text);
}

void CheckEncode(const uint8_t* Data, size_t Size, bool LineBreaks) {
  const std::string text = hc::HexText(Data, Size, LineBreaks);
  if (text.size() != hc::EncodedSize(Size, LineBreaks)) kTarget.Fail("EncodedSize differs");
  if (text.front() != '{' || text.back() != '}') kTarget.Fail("braces");
  const bool broken = LineBreaks && Size >= hc::kChunkBytes;
  size_t digitsOnLine = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (!broken || text[i + 1] != '\n') kTarget.Fail("stray CR");
      if (i > 1 && digitsOnLine != 64) kTarget.Fail("a line other than the last is not 64 digits");
      digitsOnLine = 0;
      ++i;
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      ++digitsOnLine;
    } else {
      kTarget.Fail("a character that is not an upper-case digit");
    }
  }
  std::vector<uint8_t> back(hc::DecodedCapacity(text));
  const hc::THexDecoded got = hc::DecodeHexText(text, back.data());
  if (got.Stop != hc::THexStop::Closed || got.Bytes != Size)
    kTarget.Fail("encoded text does not decode");
  if (!std::equal(Data, Data + Size, back.begin())) kTarget.Fail("round trip changed the bytes");
  const std::string file = hc::HexFile(Data, Size);
  if (file != hc::HexText(Data, Size, true) + "\r\n")
    kTarget.Fail("the file form is not the text and CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  CheckDecode(std::string_view(reinterpret_cast<const char*>(Data), Size));
  CheckEncode(Data, Size, Size % 2 == 0);
  return 0;
}
