//===- design/PackageResources.cpp - The palette bitmap and the package description -===//
//
// The palette bitmap is drawn below as text, one character per pixel, and turned into the
// bytes of a Windows bitmap file (include/TreecollDesign.h gives its layout) when the program
// is compiled.
#include <algorithm>
#include <array>
#include <string_view>

#include "TreecollDesign.h"
#include "host/SysUtils.h"
#include "host/classes/ByteOrder.h"

namespace Treecoll {
namespace {

// A tree: a root box with a line down its left that branches to three child boxes.
constexpr std::string_view kDrawing[24] = {
    "........................",  //
    ".kkkkkkkkkk.............",  //
    ".knnnnnnnnk.............",  //
    ".knwwwwwwnk.............",  //
    ".knnnnnnnnk.............",  //
    ".kkkkkkkkkk.............",  //
    "...k....................",  //
    "...k.....kkkkkkkkkkk....",  //
    "...kkkkkkkgggggggggk....",  //
    "...k.....kgwwwwwwwgk....",  //
    "...k.....kkkkkkkkkkk....",  //
    "...k....................",  //
    "...k.....kkkkkkkkkkk....",  //
    "...kkkkkkktttttttttk....",  //
    "...k.....ktwwwwwwwtk....",  //
    "...k.....kkkkkkkkkkk....",  //
    "...k....................",  //
    "...k.....kkkkkkkkkkk....",  //
    "...kkkkkkkrrrrrrrrrk....",  //
    ".........krwwwwwwwrk....",  //
    ".........kkkkkkkkkkk....",  //
    "........................",  //
    "........................",  //
    "........................",  //
};

// The 16 colours of the palette, as 0xRRGGBB, in the usual order of 16-colour bitmaps.
constexpr uint32_t kColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The drawing's characters and the palette entries they stand for; '.' is the background,
// the transparent colour of a palette bitmap.
struct TDrawingColour {
  char Letter;
  uint8_t Entry;
};
constexpr TDrawingColour kDrawingColours[] = {
    {'k', 0},   // black outlines
    {'g', 2},   // green
    {'n', 4},   // navy
    {'t', 6},   // teal
    {'.', 7},   // silver background
    {'r', 9},   // red
    {'w', 15},  // white
};

constexpr uint8_t ColourOf(char C) {
  for (const TDrawingColour& colour : kDrawingColours) {
    if (colour.Letter == C) return colour.Entry;
  }
  throw "a character of the drawing has no colour";
}

constexpr int kSide = 24;
constexpr int kRowBytes = kSide / 2;
constexpr int kPixelOffset = 14 + 40 + 16 * 4;
constexpr int kFileSize = kPixelOffset + kRowBytes * kSide;

constexpr std::array<uint8_t, kFileSize> MakeBitmap() {
  std::array<uint8_t, kFileSize> bmp{};
  int at = 0;
  auto put = [&](uint32_t Value, int Bytes) {
    host::StoreLEBytes(bmp.data() + at, Value, Bytes);
    at += Bytes;
  };
  put('B', 1);
  put('M', 1);
  put(kFileSize, 4);
  put(0, 4);
  put(kPixelOffset, 4);
  put(40, 4);
  put(kSide, 4);
  put(kSide, 4);
  put(1, 2);
  put(4, 2);
  put(0, 4);
  put(kRowBytes * kSide, 4);
  put(0, 4);
  put(0, 4);
  put(16, 4);
  put(0, 4);
  for (uint32_t rgb : kColours) put(rgb, 4);  // 0x00RRGGBB little-endian: blue first
  for (int row = kSide - 1; row >= 0; --row) {
    if (kDrawing[row].size() != kSide) throw "every row of the drawing is 24 pixels wide";
    for (int x = 0; x < kSide; x += 2) {
      put(static_cast<uint32_t>(ColourOf(kDrawing[row][static_cast<size_t>(x)]) << 4 |
                                ColourOf(kDrawing[row][static_cast<size_t>(x) + 1])),
          1);
    }
  }
  return bmp;
}

constexpr std::array<uint8_t, kFileSize> kPaletteBitmap = MakeBitmap();

constexpr std::string_view kDescription =
    "Quorvel Trees: persistent trees of TTreeCollection nodes and the TRootCollection component";

const TPackageResource kResources[] = {
    {"TROOTCOLLECTION", "BITMAP", kPaletteBitmap},
    {"DESCRIPTION",
     "RCDATA",
     {reinterpret_cast<const uint8_t*>(kDescription.data()), kDescription.size()}},
};

}  // namespace

const TPackageResource* FindPackageResource(std::string_view Name) noexcept {
  for (const TPackageResource& r : kResources) {
    if (host::SameText(r.Name, Name)) return &r;
  }
  return nullptr;
}

}  // namespace Treecoll
