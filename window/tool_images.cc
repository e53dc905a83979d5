/*
 * Turns small character drawings into the image list of a tool bar and answers which picture
 * belongs to which command. One table drives both halves: MakeToolImages adds its entries to the
 * list in table order, and IndexOf counts through the same table, so a position found there is the
 * image index in the list. An index is therefore valid only for a list whose first images came
 * from MakeToolImages. Images that other code appends later come after these and do not shift
 * them.
 */
#include "window/tool_images.h"

#include <cstdint>
#include <vector>

namespace kv::win {
namespace {

// 16 × 16 pictures, one character per pixel; the palette below gives the
// colours, '.' is transparent.
struct Picture {
  Command command;  // the button, or kStart for the variants
  // Row 0 is the top of the picture. MakeToolImages reads characters 0 to 15 of every row without
  // checking the length, so each string must hold 16 characters and no row may be left out.
  const char* rows[16];
};

// Colours are written 0xAARRGGBB, which in memory is the blue, green, red, alpha byte order of a
// 32-bit DIB. For example 'r' is 0xFFD03030: alpha FF (opaque), red D0, green 30, blue 30. '.' has
// no case of its own: like any letter missing here it falls to the default and gives 0, a fully
// transparent pixel, so a mistyped letter shows as a hole in the picture.
uint32_t Colour(char c) {
  switch (c) {
    case 'g':
      return 0xFF2E9E3E;  // green
    case 'G':
      return 0xFF1B6B27;  // dark green
    case 'r':
      return 0xFFD03030;  // red
    case 'R':
      return 0xFF8E1B1B;  // dark red
    case 'b':
      return 0xFF2F6FD0;  // blue
    case 'B':
      return 0xFF1D4689;  // dark blue
    case 'y':
      return 0xFFF2C94C;  // folder yellow
    case 'Y':
      return 0xFFB8902A;  // folder edge
    case 'k':
      return 0xFF303030;  // black
    case 'w':
      return 0xFFFFFFFF;  // white
    case 's':
      return 0xFF8A8A8A;  // grey
    case 'l':
      return 0xFFD8D8D8;  // light grey
    default:
      return 0;
  }
}

// The order of the entries is the order of the images: kVariantBySettings is image 0, kStop image
// 3, kKnowledgeBase image 14. Entries can be moved or added freely as long as the list and the
// indices both come from this table. Each command should appear once, because the search stops at
// the first match.
const Picture kPictures[] = {
    {Command::kVariantBySettings,
     {"................", "...G............", "...GG...........", "...GgG..........",
      "...GggG.........", "...GgggG........", "...GggggG.......", "...GgggggG......",
      "...GgggggG......", "...GggggG.......", "...GgggG........", "...GggG.........",
      "...GgG..........", "...GG...........", "...G............", "................"}},
    {Command::kVariantSystemAndProducts,
     {"................", ".G..............", ".GG.............", ".GgG............",
      ".GggG...........", ".GgggG..........", ".GggggG.........", ".GgggggG....BB..",
      ".GgggggG....BB..", ".GggggG...BBBBBB", ".GgggG....BBBBBB", ".GggG.......BB..",
      ".GgG........BB..", ".GG.............", ".G..............", "................"}},
    {Command::kVariantWithLibraries,
     {"................", "G.......G.......", "GG......GG......", "GgG.....GgG.....",
      "GggG....GggG....", "GgggG...GgggG...", "GggggG..GggggG..", "GgggggG.GgggggG.",
      "GgggggG.GgggggG.", "GggggG..GggggG..", "GgggG...GgggG...", "GggG....GggG....",
      "GgG.....GgG.....", "GG......GG......", "G.......G.......", "................"}},
    {Command::kStop,
     {"................", "................", "..RRRRRRRRRRRR..", "..RrrrrrrrrrrR..",
      "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..",
      "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..", "..RrrrrrrrrrrR..",
      "..RrrrrrrrrrrR..", "..RRRRRRRRRRRR..", "................", "................"}},
    {Command::kSettings,
     {"................", "....k...........", "....k......k....", "...bbb.....k....",
      "...bbb.....k....", "....k......k....", "....k.....bbb...", "....k.....bbb...",
      "....k......k....", "....k......k....", "....k......k....", "...bbb.....k....",
      "...bbb.....k....", "....k......k....", "....k...........", "................"}},
    {Command::kOpenResult,
     {"................", "................", ".YYYY...........", "YyyyyY..........",
      "YyyyyyYYYYYYY...", "Yyyyyyyyyyyyy...", "Yyyyyyy.........", "Yyyy...bb.......",
      "Yyyy..bbbb......", "Yyy..bbbbbb.....", "Yyy....bb.......", "Yy.....bb.......",
      "Yy.....bb.......", "YYYYYYYbbYYYYY..", "................", "................"}},
    {Command::kSaveResult,
     {"................", ".BBBBBBBBBBBBB..", ".BbwwwwwwwwwbB..", ".BbwwwwwwwwwbB..",
      ".BbwwwwwwwwwbB..", ".BbwwwwwwwwwbB..", ".BbbbbbbbbbbbB..", ".BbbbbbbbbbbbB..",
      ".BbbllllllbbbB..", ".BbbllllllbbbB..", ".BbbllkkllbbbB..", ".BbbllkkllbbbB..",
      ".BbbllllllbbbB..", ".BBBBBBBBBBBBB..", "................", "................"}},
    {Command::kCheck,
     {"................", "..............G.", ".............Gg.", "............Ggg.",
      "...........Ggg..", "..........Ggg...", ".G.......Ggg....", ".GG.....Ggg.....",
      ".GgG...Ggg......", "..GgG.Ggg.......", "...GgGgg........", "....Ggg.........",
      ".....G..........", "................", "................", "................"}},
    {Command::kClearResults,
     {"................", "................", "..rr........rr..", "..rrr......rrr..",
      "...rrr....rrr...", "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......",
      "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...",
      "..rrr......rrr..", "..rr........rr..", "................", "................"}},
    {Command::kOpenResultsFolder,
     {"................", "................", ".YYYY...........", "YyyyyY..........",
      "YyyyyyYYYYYYYY..", "YyyyyyyyyyyyyY..", "YyyyyyyyyyyyyY..", "YyyyyyyyyyyyyY..",
      "YyyyyyyyyyyyyY..", "YyyyyyyyyyyyyY..", "YyyyyyyyyyyyyY..", "YyyyyyyyyyyyyY..",
      "YyyyyyyyyyyyyY..", "YYYYYYYYYYYYYY..", "................", "................"}},
    {Command::kToggleEvents,
     {"................", ".ssssssssssssss.", ".swwwwwwwwwwwws.", ".swbbbbbbbbwwws.",
      ".swwwwwwwwwwwws.", ".swkkkkkkkkkkws.", ".swwwwwwwwwwwws.", ".swggggggwwwwws.",
      ".swwwwwwwwwwwws.", ".swkkkkkkkkwwws.", ".swwwwwwwwwwwws.", ".swkkkkkkkkkkws.",
      ".swwwwwwwwwwwws.", ".ssssssssssssss.", "................", "................"}},
    {Command::kDosToWin,
     {"................", "kkkkkkkkkkkkkkkk", "kkkkkkkkkkkkkkkk", "kgkkkkkkkkkkkkkk",
      "kkgkkkkkkkkkkkkk", "kkkgkkkkkkkkkkkk", "kkgkkkkkkkkkkkkk", "kgkkkggggkkkkkkk",
      "kkkkkkkkkkkkkkkk", "kkkkkkkkkkkkkkkk", "................", "......b...b...b.",
      "......b...b...b.", ".......b.b.b.b..", "........b...b...", "................"}},
    {Command::kWordWrap,
     {"................", "................", ".kkkkkkkkkkkk...", "................",
      ".kkkkkkkkkkkkkk.", "..............b.", ".kkkkkkkkk....b.", ".............b..",
      ".kkkkkk..b..bb..", "........bbbb....", ".........b......", "................",
      ".kkkkkkkkkkkk...", "................", ".kkkkkkkk.......", "................"}},
    {Command::kSupportSite,
     {"................", ".....BBBBBB.....", "...BBbbBBbbBB...", "..BbbbbBBbbbbB..",
      "..BbbbBbbBbbbB..", ".BbbbbBbbBbbbbB.", ".BBBBBBBBBBBBBB.", ".BbbbbBbbBbbbbB.",
      ".BbbbbBbbBbbbbB.", ".BBBBBBBBBBBBBB.", ".BbbbbBbbBbbbbB.", "..BbbbBbbBbbbB..",
      "..BbbbbBBbbbbB..", "...BBbbBBbbBB...", ".....BBBBBB.....", "................"}},
    {Command::kKnowledgeBase,
     {"................", "..kkkkkkkkkkk...", "..kyyyyyyyyyk...", "..kyyykkkyyykk..",
      "..kyykyyykyykk..", "..kyyyyyykyykk..", "..kyyyyykyyykk..", "..kyyyykyyyykk..",
      "..kyyyykyyyykk..", "..kyyyyyyyyykk..", "..kyyyykyyyykk..", "..kyyyyyyyyykk..",
      "..kkkkkkkkkkkk..", "...wwwwwwwwwwk..", "...kkkkkkkkkkk..", "................"}},
};

// Linear search with a counter that runs in step with the table; the count at the match is the
// image index.
int IndexOf(Command command) {
  int i = 0;
  for (const Picture& p : kPictures) {
    if (p.command == command) return i;
    ++i;
  }
  // I_IMAGENONE is the value the tool bar itself understands as "no picture", so callers can put
  // the result into a button unchecked.
  return I_IMAGENONE;
}

}  // namespace

// The caller owns the returned list. size is the edge length in pixels of the finished pictures
// and must be positive.
HIMAGELIST MakeToolImages(int size) {
  // The list starts empty and grows by 16 images at a time, so the first growth already has room
  // for the whole table.
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 0, 16);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  // A negative height makes the bitmap top-down: pixel row 0 is the top one, the same as rows[0].
  // With a positive height every picture would be upside down.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel fills one uint32_t and the rows need no padding, which is what lets the
  // loop below address a pixel as y * size + x.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (const Picture& p : kPictures) {
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap: bits is valid until DeleteObject and is not freed
    // separately.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(bits);
    // Integer division maps a target pixel back to the drawing. At size 32 each character covers 2
    // × 2 pixels; at size 24 the last row, y = 23, reads 23 * 16 / 24 = 15, so the index never
    // passes the last row or column.
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Nearest pixel of the 16 × 16 drawing; premultiplied alpha is
        // trivial, every colour being opaque or fully transparent.
        pixels[y * size + x] = Colour(p.rows[y * 16 / size][x * 16 / size]);
      }
    }
    // The list copies the picture, which is why the bitmap can be deleted right after. No mask is
    // given, since transparency comes from the alpha byte.
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  return list;
}

// kStart has no entry of its own in the table; it shows the picture of the "by settings" variant.
// StartImageOf gives the picture for a particular variant.
int ToolImageOf(Command command) {
  if (command == Command::kStart) return IndexOf(Command::kVariantBySettings);
  return IndexOf(command);
}

// The variant's command is the key in the table, so a new variant needs an entry under that
// command or its button gets I_IMAGENONE.
int StartImageOf(CollectionVariant variant) { return IndexOf(VariantInfoOf(variant).command); }

}  // namespace kv::win
