//===- text/HexCodec.cpp - Encoding and decoding of the hex text form ---===//
//
// Both directions run at memory speed: whole 32-byte chunks go through vector code (loops free
// of branches and table look-ups, or AVX2 by hand), and a 256-entry class table takes over
// wherever the text is not a plain run of digits (line breaks, braces, the end).
#include "text/HexCodec.h"

#include <array>
#include <atomic>
#include <optional>

#include "host/SysUtils.h"

// The compiler vectorises the portable loops for the baseline processor; on x86-64 both
// directions also have hand-written AVX2 loops, for instructions the compiler does not find
// itself, chosen at run time when the processor has AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_AVX2 1
#include <immintrin.h>
#define QUORVEL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define QUORVEL_AVX2 0
#endif

namespace Treecoll::hexcodec {

namespace {

constexpr size_t kChunkDigits = 2 * kChunkBytes;

// The upper-case digit of a nibble, without a branch: the letters start 7 after "9" + 1.
constexpr char NibbleDigit(unsigned Nibble) noexcept {
  return static_cast<char>(Nibble + '0' + ((Nibble + 6) >> 4) * 7);
}

std::atomic<bool> gVectorInstructions{true};

// Whether the AVX2 loops run: the processor has AVX2 and no test turned them off.
bool UseAvx2() noexcept {
#if QUORVEL_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && gVectorInstructions.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

// Writes the digits of `Data[0, Size)`; returns the end of what it wrote.
char* EncodeRunPortable(const uint8_t* Data, size_t Size, char* Out) noexcept {
  for (size_t i = 0; i < Size; ++i) {
    Out[2 * i] = NibbleDigit(Data[i] >> 4);
    Out[2 * i + 1] = NibbleDigit(Data[i] & 15u);
  }
  return Out + 2 * Size;
}

// Writes the digits of `Data[0, Size)` in lines of one chunk, each after CR LF.
char* EncodeLinesPortable(const uint8_t* Data, size_t Size, char* Out) noexcept {
  for (size_t done = 0; done < Size; done += kChunkBytes) {
    *Out++ = '\r';
    *Out++ = '\n';
    Out =
        EncodeRunPortable(Data + done, Size - done < kChunkBytes ? Size - done : kChunkBytes, Out);
  }
  return Out;
}

#if QUORVEL_AVX2
// The 64 digits of one chunk: each nibble looked up in a 16-entry table by a byte shuffle,
// the high and low digits interleaved, and the 128-bit halves put in order.
QUORVEL_TARGET_AVX2 inline void EncodeChunkAvx2(const uint8_t* Data, char* Out) noexcept {
  const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A',
                                          'B', 'C', 'D', 'E', 'F', '0', '1', '2', '3', '4', '5',
                                          '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data));
  const __m256i high =
      _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
  const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(bytes, nibble));
  const __m256i first = _mm256_unpacklo_epi8(high, low);   // bytes 0-7 and 16-23
  const __m256i second = _mm256_unpackhi_epi8(high, low);  // bytes 8-15 and 24-31
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out),
                      _mm256_permute2x128_si256(first, second, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 32),
                      _mm256_permute2x128_si256(first, second, 0x31));
}

QUORVEL_TARGET_AVX2 char* EncodeRunAvx2(const uint8_t* Data, size_t Size, char* Out) noexcept {
  size_t done = 0;
  for (; Size - done >= kChunkBytes; done += kChunkBytes, Out += kChunkDigits) {
    EncodeChunkAvx2(Data + done, Out);
  }
  return EncodeRunPortable(Data + done, Size - done, Out);
}

QUORVEL_TARGET_AVX2 char* EncodeLinesAvx2(const uint8_t* Data, size_t Size, char* Out) noexcept {
  size_t done = 0;
  for (; Size - done >= kChunkBytes; done += kChunkBytes) {
    *Out++ = '\r';
    *Out++ = '\n';
    EncodeChunkAvx2(Data + done, Out);
    Out += kChunkDigits;
  }
  return EncodeLinesPortable(Data + done, Size - done, Out);
}
#endif

char* EncodeRun(const uint8_t* Data, size_t Size, char* Out) noexcept {
#if QUORVEL_AVX2
  if (UseAvx2()) return EncodeRunAvx2(Data, Size, Out);
#endif
  return EncodeRunPortable(Data, Size, Out);
}

char* EncodeLines(const uint8_t* Data, size_t Size, char* Out) noexcept {
#if QUORVEL_AVX2
  if (UseAvx2()) return EncodeLinesAvx2(Data, Size, Out);
#endif
  return EncodeLinesPortable(Data, Size, Out);
}

// Character classes of the decoder: values 0 to 15 are digits, the rest flags.
constexpr uint8_t kNewline = 0x10;
constexpr uint8_t kClose = 0x20;
constexpr uint8_t kNul = 0x40;
constexpr uint8_t kOther = 0x80;

constexpr std::array<uint8_t, 256> MakeClassTable() noexcept {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kOther;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
  table['\r'] = kNewline;
  table['\n'] = kNewline;
  table['}'] = kClose;
  table[0] = kNul;
  return table;
}

constexpr std::array<uint8_t, 256> kClass = MakeClassTable();

uint8_t ClassOf(char C) noexcept {
  return kClass[static_cast<uint8_t>(C)];
}

// Decodes one chunk of 64 digits into 32 bytes; false (and nothing written) when any of the
// characters is not a hex digit. Branch-free, so that it compiles to vector code.
inline __attribute__((always_inline)) bool DecodeChunk(const char* Text, uint8_t* Out) noexcept {
  uint8_t values[kChunkDigits];
  uint8_t bad = 0;
  for (size_t i = 0; i < kChunkDigits; ++i) {
    const auto c = static_cast<uint8_t>(Text[i]);
    const auto digit = static_cast<uint8_t>(c - '0');
    const auto letter = static_cast<uint8_t>((c | 0x20) - 'a');
    const bool isDigit = digit < 10;
    const bool isLetter = letter < 6;
    values[i] = isDigit ? digit : static_cast<uint8_t>(letter + 10);
    bad |= static_cast<uint8_t>(!(isDigit || isLetter));
  }
  if (bad != 0) return false;
  for (size_t i = 0; i < kChunkBytes; ++i) {
    Out[i] = static_cast<uint8_t>(values[2 * i] << 4 | values[2 * i + 1]);
  }
  return true;
}

// Where a run of whole chunks ended, in the text and in the output.
struct TChunkRun {
  const char* Pos;
  uint8_t* Out;
};

// Decodes whole chunks, each optionally followed by CR LF, while they last.
TChunkRun DecodeChunksPortable(const char* Pos, const char* End, uint8_t* Out) noexcept {
  while (End - Pos >= static_cast<ptrdiff_t>(kChunkDigits) && DecodeChunk(Pos, Out)) {
    Pos += kChunkDigits;
    Out += kChunkBytes;
    if (End - Pos >= 2 && Pos[0] == '\r' && Pos[1] == '\n') Pos += 2;  // a line end
  }
  return {Pos, Out};
}

#if QUORVEL_AVX2
// Values of 32 digits, each pair joined into a word by a multiply-add of the high digit by 16
// with the low digit; lanes that hold no hex digit are marked in `Bad`.
QUORVEL_TARGET_AVX2 inline __m256i PairValuesAvx2(const char* Text, __m256i& Bad) noexcept {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text));
  const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i letter =
      _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  Bad = _mm256_or_si256(
      Bad, _mm256_cmpeq_epi8(_mm256_or_si256(isDigit, isLetter), _mm256_setzero_si256()));
  const __m256i value =
      _mm256_blendv_epi8(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), digit, isDigit);
  return _mm256_maddubs_epi16(value, _mm256_set1_epi16(0x0110));
}

// `decodeChunksPortable` with AVX2.
QUORVEL_TARGET_AVX2 TChunkRun DecodeChunksAvx2(const char* Pos, const char* End,
                                               uint8_t* Out) noexcept {
  while (End - Pos >= static_cast<ptrdiff_t>(kChunkDigits)) {
    __m256i bad = _mm256_setzero_si256();
    const __m256i first = PairValuesAvx2(Pos, bad);
    const __m256i second = PairValuesAvx2(Pos + 32, bad);
    if (!_mm256_testz_si256(bad, bad)) break;
    // Packing works per 128-bit half; the permutation puts the four quarters in order.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), bytes);
    Pos += kChunkDigits;
    Out += kChunkBytes;
    if (End - Pos >= 2 && Pos[0] == '\r' && Pos[1] == '\n') Pos += 2;  // a line end
  }
  return {Pos, Out};
}
#endif

TChunkRun DecodeChunks(const char* Pos, const char* End, uint8_t* Out) noexcept {
#if QUORVEL_AVX2
  if (UseAvx2()) return DecodeChunksAvx2(Pos, End, Out);
#endif
  return DecodeChunksPortable(Pos, End, Out);
}

class TDecoder {
 public:
  TDecoder(std::string_view Text, uint8_t* Out) noexcept
      : FBegin(Text.data()), FPos(Text.data()), FEnd(Text.data() + Text.size()), FOut(Out) {}

  THexDecoded Run() noexcept {
    SkipNewlines();
    if (FPos != FEnd && *FPos == '{') ++FPos;
    for (;;) {
      const TChunkRun run = DecodeChunks(FPos, FEnd, FOut);
      FPos = run.Pos;
      FOut = run.Out;
      DecodePlainPairs();
      if (const auto stop = SlowStep()) return *stop;
    }
  }

 private:
  void DecodePlainPairs() noexcept {
    while (FEnd - FPos >= 2) {
      const uint8_t high = ClassOf(FPos[0]);
      const uint8_t low = ClassOf(FPos[1]);
      if (((high | low) & 0xF0) != 0) return;
      *FOut++ = static_cast<uint8_t>(high << 4 | low);
      FPos += 2;
    }
  }

  void SkipNewlines() noexcept {
    while (FPos != FEnd && ClassOf(*FPos) == kNewline) ++FPos;
  }

  // Where the plain paths stop: skips line breaks, or decodes one pair that a line break
  // splits, or ends the decoding. Every call either consumes text or returns a stop.
  std::optional<THexDecoded> SlowStep() noexcept {
    const char* before = FPos;
    SkipNewlines();
    if (FPos != before) return std::nullopt;
    const uint8_t high = Significant();
    if (high == kClose) return Stop(THexStop::Closed);
    if (high >= 16) return Stop(high == kNul ? THexStop::Unclosed : THexStop::BadDigit);
    ++FPos;
    SkipNewlines();
    const uint8_t low = Significant();
    if (low == kClose) return Stop(THexStop::OddDigits);
    if (low >= 16) return Stop(low == kNul ? THexStop::Unclosed : THexStop::BadDigit);
    *FOut++ = static_cast<uint8_t>(high << 4 | low);
    ++FPos;
    return std::nullopt;
  }

  // The class of the character at the position; the end of the text reads as a NUL.
  uint8_t Significant() const noexcept { return FPos == FEnd ? kNul : ClassOf(*FPos); }

  THexDecoded Stop(THexStop Stop) const noexcept {
    return THexDecoded{Stop, static_cast<size_t>(FOut - FStart),
                       static_cast<size_t>(FPos - FBegin)};
  }

  const char* FBegin;
  const char* FPos;
  const char* FEnd;
  uint8_t* FOut;
  uint8_t* const FStart = FOut;
};

}  // namespace

size_t EncodedSize(size_t Size, bool LineBreaks) noexcept {
  const bool breaks = LineBreaks && Size >= kChunkBytes;
  const size_t chunks = (Size + kChunkBytes - 1) / kChunkBytes;
  return 2 + 2 * Size + (breaks ? 2 * chunks : 0);
}

size_t EncodeHexText(const uint8_t* Data, size_t Size, bool LineBreaks, char* Out) noexcept {
  char* out = Out;
  *out++ = '{';
  out =
      LineBreaks && Size >= kChunkBytes ? EncodeLines(Data, Size, out) : EncodeRun(Data, Size, out);
  *out++ = '}';
  return static_cast<size_t>(out - Out);
}

std::string HexText(const uint8_t* Data, size_t Size, bool LineBreaks) {
  std::string text(EncodedSize(Size, LineBreaks), '\0');
  EncodeHexText(Data, Size, LineBreaks, text.data());
  return text;
}

std::string HexFile(const uint8_t* Data, size_t Size) {
  std::string text(EncodedSize(Size, true) + 2, '\0');
  const size_t n = EncodeHexText(Data, Size, true, text.data());
  text[n] = '\r';
  text[n + 1] = '\n';
  return text;
}

bool SetVectorInstructions(bool Enabled) noexcept {
  return gVectorInstructions.exchange(Enabled);
}

THexDecoded DecodeHexText(std::string_view Text, uint8_t* Out) noexcept {
  return TDecoder(Text, Out).Run();
}

std::string DescribeHexStop(const THexDecoded& Result, std::string_view Text) {
  const std::string prefix = "Invalid tree text: ";
  switch (Result.Stop) {
    case THexStop::Closed:
      return {};
    case THexStop::BadDigit: {
      const auto c = static_cast<uint8_t>(Text[Result.Offset]);
      const std::string shown = c >= 0x20 && c < 0x7F ? host::Format("'%s'", {std::string(1, c)})
                                                      : host::Format("0x%x", {c});
      return prefix +
             host::Format("character %s at offset %u is not a hex digit", {shown, Result.Offset});
    }
    case THexStop::OddDigits:
      return prefix + host::Format("odd number of hex digits before the closing brace at offset %u",
                                   {Result.Offset});
    case THexStop::Unclosed:
      if (Result.Bytes == 0 && Text.find_first_not_of("\r\n{", 0) >= Result.Offset) {
        return prefix + "the text is empty";
      }
      return prefix + host::Format("no closing brace before the end at offset %u", {Result.Offset});
  }
  return {};
}

}  // namespace Treecoll::hexcodec
