/*
 * Paints small icons from lists of filled shapes and delivers them through Win32 image lists. The
 * builder functions make a picture as an ordered vector of shapes, later ones lying on top;
 * Drawings() keeps the catalogue's pictures in one table, and Render() turns such a vector into a
 * 32-bit bitmap by asking Covers() about sample points. MakeCatalogueImages() adds the table's
 * pictures in order while CatalogueImageOf() answers with a table position, so the two agree only
 * as long as both walk the same table. Button pictures use the same renderer but are appended to a
 * list the caller supplies.
 */
#include "window/catalogue_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kv::win {
namespace {

// One shape of a picture, in the coordinates of a 16 × 16 grid (y down).
struct Shape {
  enum Kind { kBox, kDisc, kLine, kPolygon } kind;
  // Render() works out alpha from coverage and ignores the top byte. Pure black cannot be painted,
  // because 0 is read as a cut-out; kInk is the dark colour for outlines.
  uint32_t colour;  // 0xRRGGBB, opaque
  // The layout depends on kind: x0, y0, x1, y1, r for a box; cx, cy, r for a disc; x0, y0, x1, y1,
  // w for a line; x, y pairs for a polygon. Covers() indexes it without checking the length, so
  // shapes are best made through the builders below.
  std::vector<float> v;
};

// A rectangle from (x0, y0) to (x1, y1) with rounded corners of radius r.
Shape Box(float x0, float y0, float x1, float y1, float r, uint32_t colour) {
  return {Shape::kBox, colour, {x0, y0, x1, y1, r}};
}
Shape Disc(float cx, float cy, float r, uint32_t colour) {
  return {Shape::kDisc, colour, {cx, cy, r}};
}
// A stroke of width w from (x0, y0) to (x1, y1) with round ends.
Shape Line(float x0, float y0, float x1, float y1, float w, uint32_t colour) {
  return {Shape::kLine, colour, {x0, y0, x1, y1, w}};
}
// The points are x, y pairs; the last corner is joined to the first without being repeated, and
// either winding direction fills the same area.
Shape Polygon(uint32_t colour, std::initializer_list<float> points) {
  return {Shape::kPolygon, colour, points};
}

// Tells whether the point (x, y), in grid units rather than pixels, lies in the shape. Points
// exactly on the rim of a box, disc or line count as inside.
bool Covers(const Shape& s, float x, float y) {
  const std::vector<float>& v = s.v;
  switch (s.kind) {
    case Shape::kBox: {
      if (x < v[0] || x > v[2] || y < v[1] || y > v[3]) return false;
      // (cx, cy) is the nearest point of the box shrunk by r on each side, and the sample is
      // inside when it is within r of it. For a box 0, 0 to 10, 10 with r = 2, the sample (1, 1)
      // is compared with (2, 2): 2 <= 4, inside; (0.2, 0.2) gives 6.48, outside the rounded
      // corner. The radius must not exceed half the shorter side, since std::clamp needs its lower
      // bound not above the upper one.
      const float cx = std::clamp(x, v[0] + v[4], v[2] - v[4]);
      const float cy = std::clamp(y, v[1] + v[4], v[3] - v[4]);
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= v[4] * v[4];
    }
    case Shape::kDisc:
      return (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]) <= v[2] * v[2];
    case Shape::kLine: {
      const float dx = v[2] - v[0], dy = v[3] - v[1];
      const float length = dx * dx + dy * dy;
      // The place along the segment nearest to the sample, 0 at the start and 1 at the end; length
      // is the squared length, which is what the projection divides by. Clamping makes the ends
      // round, and a segment of zero length takes t = 0, so it becomes a disc instead of dividing
      // by zero.
      const float t =
          length == 0 ? 0 : std::clamp(((x - v[0]) * dx + (y - v[1]) * dy) / length, 0.0f, 1.0f);
      const float px = v[0] + t * dx - x, py = v[1] + t * dy - y;
      // Half the width, squared: w = 1 reaches 0.5 to either side, so a horizontal line at y = 7
      // fills 6.5 to 7.5, one whole pixel row at size 16.
      return px * px + py * py <= v[4] * v[4] / 4;
    }
    case Shape::kPolygon: {
      // Even-odd rule.
      bool inside = false;
      const size_t n = v.size() / 2;
      // Starting j at the last corner brings in the closing edge. With no points n - 1 wraps
      // around, but the loop body then does not run.
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // Counts the edges crossed by a ray going right from the sample. The first test passes
        // only if the edge's ends lie on different sides of y, which also keeps yj - yi from being
        // zero. In a square 0, 0 to 10, 10 the sample (3, 5) crosses just the right side and is
        // inside; (12, 5) crosses nothing.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
      }
      return inside;
    }
  }
  return false;
}

// The palette.
constexpr uint32_t kInk = 0x3C3C3C;
constexpr uint32_t kEdge = 0x7A7A7A;
constexpr uint32_t kSheet = 0xFFFFFF;
constexpr uint32_t kFold = 0xD6D6D6;
constexpr uint32_t kTextLine = 0x9AA3AD;
constexpr uint32_t kFolder = 0xF2C94C;
constexpr uint32_t kFolderBack = 0xD9A93A;
constexpr uint32_t kFolderEdge = 0xA77B1E;
constexpr uint32_t kBlue = 0x2F6FD0;
constexpr uint32_t kDarkBlue = 0x1D4689;
constexpr uint32_t kLightBlue = 0x8DB6F0;
constexpr uint32_t kGreen = 0x2E9E3E;
constexpr uint32_t kDarkGreen = 0x1B6B27;
constexpr uint32_t kOrange = 0xE57A1E;
constexpr uint32_t kDarkOrange = 0xA9520C;
constexpr uint32_t kTeal = 0x1E9A9A;
constexpr uint32_t kViolet = 0x7A4FC4;
constexpr uint32_t kDarkViolet = 0x4E2F8A;
constexpr uint32_t kRed = 0xC83A3A;
constexpr uint32_t kYellow = 0xFFC82E;
constexpr uint32_t kGrey = 0x9A9A9A;
constexpr uint32_t kLightGrey = 0xDADADA;
constexpr uint32_t kTerminal = 0x2B2B2B;
// Equal to kSheet but separate, so changing one leaves the shapes painted with the other as they
// are.
constexpr uint32_t kWhite = 0xFFFFFF;

using Picture = std::vector<Shape>;

// Lays b over a: the shapes of the right operand go to the end, which Render() treats as the top.
// Swapping the operands would hide the details under the background.
Picture operator+(Picture a, const Picture& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A white sheet with a folded corner.
Picture Sheet() {
  // Polygons have no outline of their own, so the edge is a larger dark polygon with the white
  // one, about a unit smaller on each side, laid over it. The same pairing gives most outlines in
  // the table.
  return {Polygon(kEdge, {3, 1, 10.5f, 1, 14, 4.5f, 14, 15, 3, 15}),
          Polygon(kSheet, {4, 2, 10, 2, 13, 5, 13, 14, 4, 14}),
          Polygon(kEdge, {10, 1.5f, 10, 5, 13.5f, 5}),
          Polygon(kFold, {10.7f, 2.5f, 10.7f, 4.3f, 12.5f, 4.3f})};
}
// Meant to be added to Sheet(): the strokes stay inside its white area, x from 4 to 13, and start
// below the folded corner, which ends at y = 5.
Picture TextLines() {
  return {Line(5.5f, 7, 11.5f, 7, 1, kTextLine), Line(5.5f, 9, 11.5f, 9, 1, kTextLine),
          Line(5.5f, 11, 9.5f, 11, 1, kTextLine)};
}
// A yellow folder.
Picture Folder() {
  // The tab comes first so that the front panel, starting at y = 4.5, hides its lower part; the
  // last line is a highlight along the panel's top.
  return {Box(0.5f, 2.5f, 7, 6, 1, kFolderEdge), Box(1.5f, 3.5f, 6, 6, 0.5f, kFolderBack),
          Box(0.5f, 4.5f, 15.5f, 14, 1, kFolderEdge), Box(1.5f, 5.5f, 14.5f, 13, 0.5f, kFolder),
          Line(2, 6.5f, 14, 6.5f, 1, 0xF8DD86)};
}
// A rounded coloured badge for the emblems of products.
Picture Badge(uint32_t colour, uint32_t edge) {
  return {Box(0.5f, 0.5f, 15.5f, 15.5f, 3, edge), Box(1.5f, 1.5f, 14.5f, 14.5f, 2.2f, colour)};
}
// A terminal window.
Picture Terminal(float x0, float y0, float x1, float y1) {
  // The unit for everything inside the frame, taken from the width alone: 1 for a window 14 wide,
  // about 0.71 for one 10 wide. The cursor line reaches down to 10.65 u and the frame takes
  // another u at the bottom, so the height has to be at least 11.65 u.
  const float u = (x1 - x0) / 14;
  return {Box(x0, y0, x1, y1, 1, kInk), Box(x0 + u, y0 + 2.5f * u, x1 - u, y1 - u, 0, kTerminal),
          Line(x0 + 2.5f * u, y0 + 5 * u, x0 + 5 * u, y0 + 7.5f * u, 1.3f * u, 0x5BE36B),
          Line(x0 + 5 * u, y0 + 7.5f * u, x0 + 2.5f * u, y0 + 10 * u, 1.3f * u, 0x5BE36B),
          Line(x0 + 6.5f * u, y0 + 10 * u, x0 + 10 * u, y0 + 10 * u, 1.3f * u, 0xD8D8D8)};
}
// An isometric cube.
Picture Cube(uint32_t top, uint32_t left, uint32_t right, uint32_t edge) {
  // The hexagon lies beneath the faces, which are drawn slightly apart, so the edge colour shows
  // through the gaps as the cube's ribs.
  return {Polygon(edge, {8, 0.5f, 15, 4.3f, 15, 11.8f, 8, 15.5f, 1, 11.8f, 1, 4.3f}),
          Polygon(top, {8, 1.8f, 13.6f, 4.6f, 8, 7.6f, 2.4f, 4.6f}),
          Polygon(left, {2.3f, 5.6f, 7.4f, 8.5f, 7.4f, 14.1f, 2.3f, 11.3f}),
          Polygon(right, {8.6f, 8.5f, 13.7f, 5.6f, 13.7f, 11.3f, 8.6f, 14.1f})};
}
// A gear of the given centre and radius.
Picture Gear(float cx, float cy, float r, uint32_t colour, uint32_t hole) {
  Picture p;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 4;
    // A tooth is the end of a spoke from the centre, one every 45 degrees. Its round cap adds half
    // the stroke width, so the gear reaches 1.21 r: with r = 5 at the centre of a badge it spans
    // 1.95 to 14.05, inside the coloured area from 1.5 to 14.5.
    p.push_back(Line(cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r, r * 0.42f, colour));
  }
  p.push_back(Disc(cx, cy, r * 0.78f, colour));
  // The hole is painted over, not cut out, so the caller passes the colour of the background. It
  // has to follow the body disc, or that would cover it.
  p.push_back(Disc(cx, cy, r * 0.32f, hole));
  return p;
}

struct Drawing {
  int icon;
  Picture picture;
};

// Built on the first call and kept until the program ends. An entry's place here is its position
// in the image list, while icon is the catalogue's own number and follows no order. The
// single-result sheet has to stay first, because CatalogueImageOf() falls back to position 0;
// other entries may be added or moved freely, provided no icon number occurs twice, as the search
// stops at the first match.
const std::vector<Drawing>& Drawings() {
  static const std::vector<Drawing> drawings = {
      // A single result.
      {0, Sheet() + TextLines()},
      // A folder of settings.
      {2, Folder() + Picture{Line(4, 10, 12, 10, 1, kFolderEdge), Disc(9.5f, 10, 1.6f, kDarkBlue),
                             Disc(9.5f, 10, 0.8f, kLightBlue)}},
      // A console output or access list.
      {18, Terminal(1, 2, 15, 14)},
      // A file inventory or other table.
      {70,
       Sheet() + Picture{Box(4, 5, 13, 7, 0, kBlue), Line(4, 9.5f, 13, 9.5f, 1, kTextLine),
                         Line(4, 12, 13, 12, 1, kTextLine), Line(7.5f, 5, 7.5f, 14, 1, kTextLine),
                         Line(10.5f, 5, 10.5f, 14, 1, kTextLine)}},
      // A group of logs: a folder with a written sheet.
      {74, Picture{Box(0.5f, 2.5f, 7, 6, 1, kFolderEdge), Box(1.5f, 3.5f, 6, 6, 0.5f, kFolderBack),
                   Box(0.5f, 4.5f, 15.5f, 14, 1, kFolderEdge),
                   Box(1.5f, 5.5f, 14.5f, 13, 0.5f, kFolderBack), Box(3, 3, 13, 11, 0, kEdge),
                   Box(4, 4, 12, 11, 0, kSheet), Line(5, 6, 11, 6, 1, kRed),
                   Line(5, 8, 11, 8, 1, kTextLine),
                   Polygon(kFolderEdge, {0.5f, 8, 15.5f, 8, 15.5f, 14, 0.5f, 14}),
                   Polygon(kFolder, {1.5f, 9, 14.5f, 9, 14.5f, 13, 1.5f, 13})}},
      // A group of registry data: stacked blocks.
      {95, Picture{Box(1, 8, 8, 15, 0.8f, kDarkBlue), Box(2, 9, 7, 14, 0.5f, kBlue),
                   Box(8, 8, 15, 15, 0.8f, kDarkViolet), Box(9, 9, 14, 14, 0.5f, kViolet),
                   Box(4.5f, 1, 11.5f, 8, 0.8f, 0x14706F), Box(5.5f, 2, 10.5f, 7, 0.5f, kTeal)}},
      // Registry data of the 64-bit view: a sheet marked with a violet block.
      {99, Sheet() + TextLines() +
               Picture{Box(8, 8.5f, 15.5f, 15.5f, 1, kDarkViolet),
                       Box(9, 9.5f, 14.5f, 14.5f, 0.6f, kViolet),
                       Line(10.5f, 12, 13, 12, 1.2f, kWhite)}},
      // The software: an application window.
      {31, Picture{Box(0.5f, 1.5f, 15.5f, 14.5f, 1, kDarkBlue),
                   Box(1.5f, 4.5f, 14.5f, 13.5f, 0, kSheet), Disc(12.8f, 3, 0.8f, kWhite),
                   Box(3, 6.5f, 7, 10.5f, 0.5f, kGreen), Box(8.5f, 6.5f, 13, 8, 0, kTextLine),
                   Box(8.5f, 9.5f, 13, 11, 0, kTextLine)}},
      // The hardware: a chip.
      {44, Picture{Line(5, 0.8f, 5, 15.2f, 1.2f, kGrey), Line(8, 0.8f, 8, 15.2f, 1.2f, kGrey),
                   Line(11, 0.8f, 11, 15.2f, 1.2f, kGrey), Line(0.8f, 5, 15.2f, 5, 1.2f, kGrey),
                   Line(0.8f, 8, 15.2f, 8, 1.2f, kGrey), Line(0.8f, 11, 15.2f, 11, 1.2f, kGrey),
                   Box(2.5f, 2.5f, 13.5f, 13.5f, 1, kTerminal), Box(5, 5, 11, 11, 0.5f, 0x5A5A5A),
                   Disc(4.3f, 4.3f, 0.7f, kLightGrey)}},
      // COM+ applications: connected components.
      {58, Picture{Line(4, 4, 12, 6, 1.4f, kEdge), Line(4, 4, 6, 12, 1.4f, kEdge),
                   Line(12, 6, 6, 12, 1.4f, kEdge), Disc(4, 4, 3, kDarkBlue), Disc(4, 4, 2, kBlue),
                   Disc(12, 6, 3, kDarkGreen), Disc(12, 6, 2, kGreen), Disc(6, 12, 3, kDarkOrange),
                   Disc(6, 12, 2, kOrange)}},
      // The console commands: a folder with a terminal.
      {94, Folder() + Terminal(5.5f, 6.5f, 15.5f, 15.5f)},
      // ПЕЛГРИН: a green badge with a set square.
      {96,
       Badge(kGreen, kDarkGreen) + Picture{Polygon(kWhite, {4, 3.5f, 4, 12.5f, 12.5f, 12.5f}),
                                           Polygon(kGreen, {5.8f, 7.5f, 5.8f, 10.8f, 9, 10.8f})}},
      // ВЕЛМАР-3D: a blue badge with a cube; its editions: the cube.
      {109, Badge(kBlue, kDarkBlue) +
                Picture{Polygon(kWhite,
                                {8, 3, 12.5f, 5.4f, 12.5f, 10.6f, 8, 13, 3.5f, 10.6f, 3.5f, 5.4f}),
                        Polygon(kLightBlue, {8, 8, 12.5f, 5.4f, 12.5f, 10.6f, 8, 13})}},
      {6, Cube(kLightBlue, kBlue, kDarkBlue, 0x12305E)},
      // ВЕЛМАР-3D Viewer: an eye.
      {97, Picture{Polygon(kDarkBlue, {0.5f, 8, 4, 4, 8, 3, 12, 4, 15.5f, 8, 12, 12, 8, 13, 4, 12}),
                   Polygon(kWhite, {2, 8, 5, 5, 8, 4.3f, 11, 5, 14, 8, 11, 11, 8, 11.7f, 5, 11}),
                   Disc(8, 8, 3, kBlue), Disc(8, 8, 1.4f, kTerminal), Disc(7, 7, 0.6f, kWhite)}},
      // БРАКВЕЛ:PLM: an orange badge with the life-cycle ring.
      {106,
       Badge(kOrange, kDarkOrange) + Picture{Disc(8, 8, 5, kWhite), Disc(8, 8, 3.2f, kOrange),
                                             Polygon(kOrange, {8, 8, 15, 2, 15, 8}),
                                             Polygon(kWhite, {10.5f, 3.6f, 14, 3.6f, 12.3f, 7})}},
      // БРАКВЕЛ:КБ: an orange badge with a pencil.
      {100,
       Badge(kOrange, kDarkOrange) + Picture{Line(4.5f, 11.5f, 11, 5, 3, kWhite),
                                             Polygon(kWhite, {3.2f, 12.8f, 3.6f, 10, 6, 12.4f}),
                                             Line(10, 6, 11, 5, 3, kLightGrey)}},
      // БРАКВЕЛ:ПГС: an orange badge with a house.
      {102, Badge(kOrange, kDarkOrange) +
                Picture{Polygon(kWhite, {8, 3, 13, 7.5f, 11.5f, 7.5f, 11.5f, 12.5f, 4.5f, 12.5f,
                                         4.5f, 7.5f, 3, 7.5f}),
                        Box(7, 9, 9, 12.5f, 0, kOrange)}},
      // БРАКВЕЛ:ОРД: an orange badge with a sheet.
      {103, Badge(kOrange, kDarkOrange) +
                Picture{Polygon(kWhite, {4.5f, 3, 9.5f, 3, 11.5f, 5, 11.5f, 13, 4.5f, 13}),
                        Line(6, 7, 10, 7, 1, kOrange), Line(6, 9, 10, 9, 1, kOrange),
                        Line(6, 11, 9, 11, 1, kOrange)}},
      // БРАКВЕЛ-Технолог: an orange badge with a gear.
      {53, Badge(kOrange, kDarkOrange) + Gear(8, 8, 5, kWhite, kOrange)},
      // БРАКВЕЛ Расцеховщик: a workshop.
      {12, Picture{Polygon(kInk, {0.5f, 15, 0.5f, 7, 5,  4, 5,  7, 9.5f,  4, 9.5f,  7,
                                  11,   7,  11,   1, 14, 1, 14, 7, 15.5f, 7, 15.5f, 15}),
                   Polygon(kGrey, {1.5f, 14, 1.5f, 7.6f, 4,  6, 4,  8.8f, 8.5f,  6, 8.5f,  8,
                                   12,   8,  12,   2,    13, 2, 13, 8,    14.5f, 8, 14.5f, 14}),
                   Box(3, 10, 5, 12, 0, kYellow), Box(7, 10, 9, 12, 0, kYellow),
                   Box(11, 10, 13, 12, 0, kYellow)}},
      // The application server: a server tower.
      {78,
       Picture{Box(3, 0.5f, 13, 15.5f, 1, kInk), Box(4, 1.5f, 12, 14.5f, 0.5f, 0x6E7680),
               Line(5.5f, 4, 10.5f, 4, 1.2f, kTerminal), Line(5.5f, 7, 10.5f, 7, 1.2f, kTerminal),
               Line(5.5f, 10, 10.5f, 10, 1.2f, kTerminal), Disc(10, 13, 0.9f, 0x5BE36B)}},
      // ОСТРАНД: a teal badge with a ring.
      {17, Badge(kTeal, 0x14706F) + Picture{Disc(8, 8, 5, kWhite), Disc(8, 8, 3, kTeal)}},
      // The technologist's handbook: a book.
      {14, Picture{Box(2, 1, 14, 15, 1, 0x8E1B1B), Box(3, 1.8f, 13, 12.5f, 0.5f, kRed),
                   Box(4, 12.5f, 13.5f, 14.3f, 0, kSheet), Box(5.5f, 4, 10.5f, 6, 0, 0xF3D7D7)}},
      // Labour norms: a stopwatch.
      {13, Picture{Box(6.5f, 0.5f, 9.5f, 2.5f, 0.5f, kInk), Disc(8, 9, 6.5f, kInk),
                   Disc(8, 9, 5.3f, kSheet), Line(8, 9, 8, 5, 1.3f, kRed),
                   Line(8, 9, 10.5f, 10.5f, 1.3f, kInk)}},
      // Material norms: balance scales.
      {10, Picture{Line(8, 2, 8, 13.5f, 1.4f, kInk), Line(2.5f, 4, 13.5f, 4, 1.4f, kInk),
                   Line(4, 14.5f, 12, 14.5f, 1.6f, kInk), Line(2.5f, 4, 1, 9, 0.8f, kEdge),
                   Line(2.5f, 4, 4.5f, 9, 0.8f, kEdge), Line(13.5f, 4, 12, 9, 0.8f, kEdge),
                   Line(13.5f, 4, 15, 9, 0.8f, kEdge),
                   Polygon(kOrange, {0.5f, 9, 5, 9, 4, 11, 1.5f, 11}),
                   Polygon(kOrange, {11, 9, 15.5f, 9, 14.5f, 11, 12, 11})}},
      // Units of measurement: a ruler.
      {108, Picture{Polygon(kFolderEdge, {0.5f, 11, 11, 0.5f, 15.5f, 5, 5, 15.5f}),
                    Polygon(kYellow, {1.9f, 11, 11, 1.9f, 14.1f, 5, 5, 14.1f}),
                    Line(4, 9.5f, 5.5f, 11, 1, kInk), Line(6, 7.5f, 7, 8.5f, 1, kInk),
                    Line(8, 5.5f, 9.5f, 7, 1, kInk), Line(10, 3.5f, 11, 4.5f, 1, kInk)}},
      // Materials and sections: an I-beam.
      {110, Picture{Polygon(kInk, {1,  1.5f,  15, 1.5f,  15, 5,  10, 5,  10, 11, 15, 11,
                                   15, 14.5f, 1,  14.5f, 1,  11, 6,  11, 6,  5,  1,  5}),
                    Polygon(0x8FA3B5, {2,  2.5f,  14, 2.5f,  14, 4,  9, 4,  9, 12, 14, 12,
                                       14, 13.5f, 2,  13.5f, 2,  12, 7, 12, 7, 4,  2,  4})}},
      // Standard parts: a nut.
      {111, Picture{Polygon(kInk, {4.3f, 1.5f, 11.7f, 1.5f, 15.5f, 8, 11.7f, 14.5f, 4.3f, 14.5f,
                                   0.5f, 8}),
                    Polygon(0xB8C2CC, {4.9f, 2.5f, 11.1f, 2.5f, 14.3f, 8, 11.1f, 13.5f, 4.9f, 13.5f,
                                       1.7f, 8}),
                    Disc(8, 8, 3.4f, kInk), Disc(8, 8, 2.5f, kWhite)}},
      // КВАНДОР:MDM: a database.
      {114,
       Picture{Box(2, 0.5f, 14, 5.5f, 2.5f, kDarkViolet), Box(3, 1.5f, 13, 4.5f, 1.5f, kViolet),
               Box(2, 5.5f, 14, 10.5f, 2.5f, kDarkViolet), Box(3, 6.5f, 13, 9.5f, 1.5f, kViolet),
               Box(2, 10.5f, 14, 15.5f, 2.5f, kDarkViolet),
               Box(3, 11.5f, 13, 14.5f, 1.5f, kViolet)}},
      // Tarnel-Quill: a quill.
      {104, Picture{Polygon(0x14706F, {2, 14, 14.5f, 1, 12, 8, 6, 12}),
                    Polygon(kTeal, {3.5f, 12.7f, 13.5f, 2.5f, 11.2f, 7.5f, 6, 11}),
                    Line(1, 15, 5, 11, 1.2f, kInk), Line(1, 15.2f, 9, 15.2f, 0.8f, kEdge)}},
      // Kvinta!: the program's own tile.
      {101,
       Picture{Box(0.6f, 0.6f, 15.4f, 15.4f, 3, kDarkBlue),
               Box(1.2f, 1.2f, 14.8f, 14.8f, 2.6f, 0x3A7BD5), Line(4, 3.5f, 4, 12.5f, 2, kWhite),
               Line(4.5f, 8.3f, 9.6f, 3.5f, 2, kWhite), Line(5.8f, 7, 9.9f, 12.5f, 2, kWhite),
               Line(12.5f, 3.5f, 12.5f, 9.3f, 1.8f, kYellow), Disc(12.5f, 11.9f, 1.1f, kYellow)}},
      // The printers' properties: a printer.
      {105, Picture{Box(4, 0.5f, 12, 6, 0, kEdge), Box(5, 1.5f, 11, 6, 0, kSheet),
                    Box(0.5f, 5, 15.5f, 12.5f, 1.5f, kInk), Box(1.5f, 6, 14.5f, 11.5f, 1, 0x8A8F96),
                    Box(4, 10, 12, 15.5f, 0, kEdge), Box(5, 10.5f, 11, 14.5f, 0, kSheet),
                    Disc(12.5f, 8, 0.8f, 0x5BE36B)}},
  };
  return drawings;
}

// "Построчное сравнение" and "Размещение панелей".
Picture ButtonPicture(ViewerButtonImage image) {
  // Everything that is not kCompare gets the pane layout below, so a further button image needs a
  // branch of its own.
  if (image == ViewerButtonImage::kCompare) {
    return {Box(0.5f, 1, 7.5f, 15, 0.5f, kEdge),
            Box(1.5f, 2, 6.5f, 14, 0, kSheet),
            Box(8.5f, 1, 15.5f, 15, 0.5f, kEdge),
            Box(9.5f, 2, 14.5f, 14, 0, kSheet),
            Line(2.5f, 4.5f, 5.5f, 4.5f, 1, kTextLine),
            Line(10.5f, 4.5f, 13.5f, 4.5f, 1, kTextLine),
            Line(2.5f, 7.5f, 5.5f, 7.5f, 1.4f, kRed),
            Line(10.5f, 7.5f, 13.5f, 7.5f, 1.4f, kGreen),
            Line(2.5f, 10.5f, 5.5f, 10.5f, 1, kTextLine),
            Line(10.5f, 10.5f, 13.5f, 10.5f, 1, kTextLine)};
  }
  return {Box(0.5f, 1.5f, 15.5f, 14.5f, 0.5f, kDarkBlue), Box(1.5f, 2.5f, 7.5f, 13.5f, 0, kSheet),
          Box(8.5f, 2.5f, 14.5f, 13.5f, 0, kLightBlue)};
}

// Renders a picture at size × size with 4 × 4 samples per pixel, as a
// 32-bit bitmap of premultiplied colours.
HBITMAP Render(const Picture& picture, int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  // A negative height makes the rows run from the top down, matching the grid's y axis; a positive
  // one would turn the pictures upside down.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixel memory behind bits belongs to the bitmap and goes away with it. The caller owns the
  // returned bitmap and has to delete it.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  constexpr int kSamples = 4;
  // Grid units per pixel: 1 at size 16, 0.5 at size 32. The size must be above zero.
  const float scale = 16.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float red = 0, green = 0, blue = 0, alpha = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a pixel's sub-cells: at size 16 the first pixel is
          // sampled at 0.125, 0.375, 0.625 and 0.875.
          const float u =
              (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) * scale;
          const float v =
              (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) * scale;
          // The topmost shape covering the sample gives its colour; a
          // shape of colour 0 cuts the picture away there.
          for (auto it = picture.rbegin(); it != picture.rend(); ++it) {
            if (!Covers(*it, u, v)) continue;
            if (it->colour != 0) {
              red += static_cast<float>((it->colour >> 16) & 0xFF);
              green += static_cast<float>((it->colour >> 8) & 0xFF);
              blue += static_cast<float>(it->colour & 0xFF);
              alpha += 1;
            }
            // Shapes further down are hidden here, so they must not add to the sums; otherwise a
            // sample would count more than once and alpha could exceed 255.
            break;
          }
        }
      }
      const float n = kSamples * kSamples;
      // Colours are divided by the number of all samples, not of the covered ones, and that is
      // what premultiplies them. White covering 8 of 16 samples gives 2040 / 16 = 127.5, rounded
      // to 128, and alpha also comes to 128, so the pixel is 0x80808080. Rows of 32-bit pixels
      // need no padding, hence the plain y * size + x.
      pixels[y * size + x] = (static_cast<uint32_t>(alpha / n * 255 + 0.5f) << 24) |
                             (static_cast<uint32_t>(red / n + 0.5f) << 16) |
                             (static_cast<uint32_t>(green / n + 0.5f) << 8) |
                             static_cast<uint32_t>(blue / n + 0.5f);
    }
  }
  return bitmap;
}

}  // namespace

HIMAGELIST MakeCatalogueImages(int size) {
  // The list starts empty, so the first picture gets position 0; 40 is the step by which it grows,
  // not a limit. The caller owns the list and has to destroy it.
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 0, 40);
  for (const Drawing& d : Drawings()) {
    HBITMAP bitmap = Render(d.picture, size);
    // The image list copies the pixels, so the bitmap can be deleted right after. No mask is
    // passed, as transparency comes from the alpha channel.
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  return list;
}

// Searches the table for the number and returns its place: 2 gives 1, 70 gives 3. The result is
// meaningful only for a list made by MakeCatalogueImages().
int CatalogueImageOf(int icon) {
  const std::vector<Drawing>& drawings = Drawings();
  for (size_t i = 0; i < drawings.size(); ++i) {
    if (drawings[i].icon == icon) return static_cast<int>(i);
  }
  return 0;
}

// The size has to equal the list's own image size, because ImageList_Add() splits a bitmap into
// images by the list's width. Its -1 on failure is passed on to the caller.
int AddViewerButtonImage(HIMAGELIST list, int size, ViewerButtonImage image) {
  HBITMAP bitmap = Render(ButtonPicture(image), size);
  const int index = ImageList_Add(list, bitmap, nullptr);
  DeleteObject(bitmap);
  return index;
}

}  // namespace kv::win
