#include "viewer/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/utf.h"

namespace kv {
namespace {

// Windows' code page number for the symbol charset; decoded here, since
// converters know no such page.
constexpr unsigned kSymbolCodePage = 42;
// Deeper groups keep the state of the deepest kept one, so hostile nesting
// costs no memory.
constexpr size_t kMaxDepth = 256;
// Longer control words are read whole but never match a known one.
constexpr size_t kMaxWordLength = 32;
// Parameters are clamped to this magnitude.
constexpr int64_t kMaxParameter = 1'000'000'000;

enum class Destination { kText, kSkip, kFontTable, kColorTable };

// Read copies this at an inner { and brings it back at the matching }. What must outlast its
// group, such as a colour entry or a font's charset, belongs in Reader instead.
struct GroupState {
  Destination destination = Destination::kText;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int color = 0;
  int highlight = 0;
  int font = -1;  // -1: the document's default font
  int unicode_skip = 1;
};

enum class Word {
  kRtf,
  kAnsiCodePage,
  kDefaultFont,
  kFont,
  kFontCharset,
  kFontTable,
  kColorTable,
  kRed,
  kGreen,
  kBlue,
  kDestination,
  kPlain,
  kBold,
  kItalic,
  kUnderline,
  kUnderlineNone,
  kColor,
  kHighlight,
  kPar,
  kLine,
  kTab,
  kUnicode,
  kUnicodeSkip,
  kBinary,
  kCharacter,
};

struct WordEntry {
  Word word;
  const char* character = nullptr;  // kCharacter: the UTF-8 text it stands for
};

// The keys view string literals, which live as long as the program. A word absent from here is
// ignored alone: the rest of its group is still read under the destination in force, so a group to
// be hidden needs a kDestination entry or a leading \*.
const std::unordered_map<std::string_view, WordEntry>& Words() {
  static const auto* words = new std::unordered_map<std::string_view, WordEntry>{
      {"rtf", {Word::kRtf}},
      {"ansicpg", {Word::kAnsiCodePage}},
      {"deff", {Word::kDefaultFont}},
      {"f", {Word::kFont}},
      {"fcharset", {Word::kFontCharset}},
      {"fonttbl", {Word::kFontTable}},
      {"colortbl", {Word::kColorTable}},
      {"red", {Word::kRed}},
      {"green", {Word::kGreen}},
      {"blue", {Word::kBlue}},
      {"plain", {Word::kPlain}},
      {"b", {Word::kBold}},
      {"i", {Word::kItalic}},
      {"ul", {Word::kUnderline}},
      {"uld", {Word::kUnderline}},
      {"uldb", {Word::kUnderline}},
      {"uldash", {Word::kUnderline}},
      {"ulth", {Word::kUnderline}},
      {"ulw", {Word::kUnderline}},
      {"ulwave", {Word::kUnderline}},
      {"ulnone", {Word::kUnderlineNone}},
      {"cf", {Word::kColor}},
      {"highlight", {Word::kHighlight}},
      {"cb", {Word::kHighlight}},
      {"par", {Word::kPar}},
      {"line", {Word::kLine}},
      {"tab", {Word::kTab}},
      {"u", {Word::kUnicode}},
      {"uc", {Word::kUnicodeSkip}},
      {"bin", {Word::kBinary}},
      {"bullet", {Word::kCharacter, "\u2022"}},
      {"emdash", {Word::kCharacter, "\u2014"}},
      {"endash", {Word::kCharacter, "\u2013"}},
      {"lquote", {Word::kCharacter, "\u2018"}},
      {"rquote", {Word::kCharacter, "\u2019"}},
      {"ldblquote", {Word::kCharacter, "\u201C"}},
      {"rdblquote", {Word::kCharacter, "\u201D"}},
      {"emspace", {Word::kCharacter, "\u2003"}},
      {"enspace", {Word::kCharacter, "\u2002"}},
      {"qmspace", {Word::kCharacter, "\u2005"}},
      // Destinations whose text is not part of the document.
      {"stylesheet", {Word::kDestination}},
      {"info", {Word::kDestination}},
      {"pict", {Word::kDestination}},
      {"object", {Word::kDestination}},
      {"header", {Word::kDestination}},
      {"headerl", {Word::kDestination}},
      {"headerr", {Word::kDestination}},
      {"headerf", {Word::kDestination}},
      {"footer", {Word::kDestination}},
      {"footerl", {Word::kDestination}},
      {"footerr", {Word::kDestination}},
      {"footerf", {Word::kDestination}},
      {"footnote", {Word::kDestination}},
      {"listtable", {Word::kDestination}},
      {"listoverridetable", {Word::kDestination}},
      {"rsidtbl", {Word::kDestination}},
      {"generator", {Word::kDestination}},
      {"xmlnstbl", {Word::kDestination}},
      {"themedata", {Word::kDestination}},
      {"colorschememapping", {Word::kDestination}},
      {"latentstyles", {Word::kDestination}},
      {"datastore", {Word::kDestination}},
      {"filetbl", {Word::kDestination}},
      {"revtbl", {Word::kDestination}},
      {"pgdsctbl", {Word::kDestination}},
      {"fldinst", {Word::kDestination}},
      {"nonshppict", {Word::kDestination}},
      {"shppict", {Word::kDestination}},
      {"xe", {Word::kDestination}},
      {"tc", {Word::kDestination}},
      {"txe", {Word::kDestination}},
      {"bkmkstart", {Word::kDestination}},
      {"bkmkend", {Word::kDestination}},
      {"template", {Word::kDestination}},
  };
  return *words;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct ColorEntry {
  bool defined = false;  // an entry without components is the default colour
  Rgb rgb;
};

class Reader {
 public:
  Reader(std::string_view in, CodePages& codepages) : in_(in), codepages_(codepages) {}

  std::vector<Paragraph> Read() {
    bool started = false;
    while (pos_ < in_.size()) {
      char c = in_[pos_++];
      if (c == '{') {
        FlushBytes();
        skip_ = 0;
        // The outermost group isn't saved, as reading stops at its end. An inner group starts with
        // all of its parent's state, destination included, so an entry's group inside a font table
        // is still read as font table.
        if (started) {
          if (stack_.size() < kMaxDepth) {
            stack_.push_back(state_);
          } else {
            ++overflow_;
          }
        }
        started = true;
        ++depth_;
      } else if (c == '}') {
        FlushBytes();
        skip_ = 0;
        if (!started) continue;
        if (state_.destination == Destination::kColorTable && pending_color_.defined) {
          // A last entry without its closing ';'.
          colors_.push_back(pending_color_);
          pending_color_ = {};
        }
        if (--depth_ == 0) break;  // the document's outermost group ended
        if (overflow_ > 0) {
          --overflow_;
        } else if (!stack_.empty()) {
          state_ = stack_.back();
          stack_.pop_back();
        }
      } else if (!started) {
        continue;  // nothing counts before the document's first group
      } else if (c == '\\') {
        ReadControl();
      } else if (c == '\r' || c == '\n' || c == '\0') {
        // Line ends are formatting of the file, not text.
      } else if (skip_ > 0) {
        // A plain byte, a hex escape, a control symbol or a control word other than \bin counts as
        // one fallback character; a brace ends the skipping early.
        --skip_;
      } else if (c == '\t') {
        FlushBytes();
        AddText("\t");
      } else {
        AddByte(static_cast<unsigned char>(c));
      }
    }
    // A closing \par has already stored its paragraph, so an empty rest adds none: "{\rtf1 A\par}"
    // gives one paragraph. Text cut off before its last brace is kept.
    EndParagraph(/*keep_empty=*/false);
    return std::move(paragraphs_);
  }

 private:
  void ReadControl() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ReadControlSymbol(c);
      return;
    }
    size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    bool has_parameter = false;
    int64_t parameter = 0;
    bool negative = false;
    // A minus belongs to the word only with a digit after it; otherwise it stays text, so \b-x
    // turns bold on and shows "-x".
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      has_parameter = true;
      // Clamping at each digit keeps the product within int64_t and the result within int, however
      // many digits follow.
      parameter = std::min(parameter * 10 + (in_[pos_] - '0'), kMaxParameter);
      ++pos_;
    }
    if (negative) parameter = -parameter;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiting blank
    // A control word ends the batch of bytes, so a double-byte character can't reach across it.
    FlushBytes();
    // \bin is carried out even as fallback, because its raw bytes must be jumped over; a brace
    // among them would otherwise count as a group.
    if (skip_ > 0 && word != "bin") {
      --skip_;
      return;
    }
    if (word.size() > kMaxWordLength) return;
    auto found = Words().find(word);
    if (found == Words().end()) return;
    HandleWord(found->second, has_parameter, static_cast<int>(parameter));
  }

  void ReadControlSymbol(char c) {
    // Hex escapes return without FlushBytes, so successive ones gather: \'82\'a0 in code page 932
    // is decoded as one character.
    if (c == '\'') {
      int value = -1;
      if (pos_ < in_.size() && HexValue(in_[pos_]) >= 0) {
        value = HexValue(in_[pos_++]);
        if (pos_ < in_.size() && HexValue(in_[pos_]) >= 0)
          value = value * 16 + HexValue(in_[pos_++]);
      }
      if (value < 0) return;
      if (skip_ > 0) {
        --skip_;
        return;
      }
      AddByte(static_cast<unsigned char>(value));
      return;
    }
    FlushBytes();
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}':
        AddByte(static_cast<unsigned char>(c));
        break;
      case '*':
        // Hides the rest of this group, unless a following word sets a destination of its own,
        // such as \fonttbl.
        state_.destination = Destination::kSkip;
        break;
      case '~':
        AddText("\u00A0");
        break;
      case '_':
        AddText("\u2011");
        break;
      case '\r':
      case '\n':
        // A backslash before a line end acts as \par. Of a CR LF pair only the CR is taken here;
        // the LF then passes in Read as a bare line end, so one paragraph ends and not two.
        if (state_.destination == Destination::kText) EndParagraph(/*keep_empty=*/true);
        break;
      default:
        break;  // \- optional hyphen, \| \: and unknown symbols show nothing
    }
  }

  void HandleWord(const WordEntry& entry, bool has_parameter, int parameter) {
    // A toggle without a parameter means on: \b gives 1, \b0 gives 0. The other words use
    // parameter itself, which is 0 when absent.
    int value = has_parameter ? parameter : 1;
    switch (entry.word) {
      case Word::kRtf:
        break;
      case Word::kAnsiCodePage:
        if (has_parameter && parameter > 0) ansi_code_page_ = static_cast<unsigned>(parameter);
        break;
      case Word::kDefaultFont:
        default_font_ = parameter;
        break;
      case Word::kFont:
        // Inside the font table \f names the entry being defined; elsewhere it selects a font.
        // With {\f1\fcharset204 ...} in the table, bytes after a later \f1 in the text are decoded
        // with code page 1251.
        if (state_.destination == Destination::kFontTable) {
          table_font_ = parameter;
        } else {
          state_.font = parameter;
        }
        break;
      case Word::kFontCharset:
        if (state_.destination == Destination::kFontTable) font_charsets_[table_font_] = parameter;
        break;
      case Word::kFontTable:
        state_.destination = Destination::kFontTable;
        break;
      case Word::kColorTable:
        state_.destination = Destination::kColorTable;
        break;
      case Word::kRed:
      case Word::kGreen:
      case Word::kBlue:
        if (state_.destination == Destination::kColorTable) {
          auto channel = static_cast<uint8_t>(std::clamp(parameter, 0, 255));
          pending_color_.defined = true;
          if (entry.word == Word::kRed) pending_color_.rgb.red = channel;
          if (entry.word == Word::kGreen) pending_color_.rgb.green = channel;
          if (entry.word == Word::kBlue) pending_color_.rgb.blue = channel;
        }
        break;
      case Word::kDestination:
        state_.destination = Destination::kSkip;
        break;
      case Word::kPlain:
        state_.bold = state_.italic = state_.underline = false;
        state_.color = state_.highlight = 0;
        state_.font = -1;
        break;
      case Word::kBold:
        state_.bold = value != 0;
        break;
      case Word::kItalic:
        state_.italic = value != 0;
        break;
      case Word::kUnderline:
        state_.underline = value != 0;
        break;
      case Word::kUnderlineNone:
        state_.underline = false;
        break;
      case Word::kColor:
        state_.color = parameter;
        break;
      case Word::kHighlight:
        state_.highlight = parameter;
        break;
      case Word::kPar:
      case Word::kLine:
        // A line break ends a paragraph just as \par does, and two in a row leave an empty one
        // between them. Outside document text both are ignored, so a skipped footnote can't split
        // the paragraph around it.
        if (state_.destination == Destination::kText) EndParagraph(/*keep_empty=*/true);
        break;
      case Word::kTab:
        AddText("\t");
        break;
      case Word::kUnicode:
        AddUnicode(parameter);
        skip_ = state_.unicode_skip;
        break;
      case Word::kUnicodeSkip:
        state_.unicode_skip = std::max(parameter, 0);
        break;
      // pos_ already stands behind the word's delimiting blank, at the first data byte; a length
      // beyond the input stops at its end.
      case Word::kBinary:
        // Binary data of the given length follows; it is never text.
        if (parameter > 0)
          pos_ += std::min<size_t>(static_cast<size_t>(parameter), in_.size() - pos_);
        break;
      case Word::kCharacter:
        AddText(entry.character);
        break;
    }
  }

  // Falls from the font's charset to the document's \ansicpg page and then to the machine's.
  // Charset 1, for instance, isn't listed in CharsetCodePage, gives 0 and so takes the document's
  // page.
  unsigned CurrentCodePage() const {
    int font = state_.font >= 0 ? state_.font : default_font_;
    auto found = font_charsets_.find(font);
    unsigned code_page = found != font_charsets_.end() ? CharsetCodePage(found->second) : 0;
    if (code_page != 0) return code_page;
    return ansi_code_page_ != 0 ? ansi_code_page_ : codepages_.AnsiCodePage();
  }

  TextStyle CurrentStyle() const {
    TextStyle style;
    style.bold = state_.bold;
    style.italic = state_.italic;
    style.underline = state_.underline;
    style.color = ColorIndex(state_.color);
    style.highlight = ColorIndex(state_.highlight);
    return style;
  }
  // Index 0 and entries without components are the default colour.
  std::optional<Rgb> ColorIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return std::nullopt;
    const ColorEntry& entry = colors_[static_cast<size_t>(index)];
    if (!entry.defined) return std::nullopt;
    return entry.rgb;
  }

  void AddByte(unsigned char byte) {
    if (state_.destination == Destination::kColorTable) {
      // Each semicolon closes an entry, and the fresh pending_color_ starts undefined: the table
      // ";\red255\green0\blue0;" gives a default entry 0 and red as entry 1.
      if (byte == ';') {
        colors_.push_back(pending_color_);
        pending_color_ = {};
      }
      return;
    }
    if (state_.destination != Destination::kText) return;
    // Pending bytes and a pending high surrogate never exist together: a byte settles the
    // surrogate here, and AddUnicode flushes the bytes before it stores one. That keeps the two in
    // text order.
    FlushSurrogate();
    unsigned code_page = CurrentCodePage();
    TextStyle style = CurrentStyle();
    // One batch holds bytes of a single code page and style. They are kept together because pages
    // such as 932 use two bytes for some characters, which can't be decoded singly.
    if (!pending_bytes_.empty() &&
        (code_page != pending_code_page_ || !(style == pending_style_))) {
      FlushBytes();
    }
    pending_code_page_ = code_page;
    pending_style_ = style;
    pending_bytes_.push_back(static_cast<char>(byte));
  }

  void FlushBytes() {
    if (pending_bytes_.empty()) return;
    std::string text;
    if (pending_code_page_ == kSymbolCodePage) {
      for (char b : pending_bytes_) {
        auto byte = static_cast<unsigned char>(b);
        // The symbol font's bullet, as list markers use it.
        if (byte == 0xB7) {
          text += "\u2022";
        } else if (byte < 0x80) {
          text.push_back(b);
        } else {
          text += codepages_.ToUtf8(std::string_view(&b, 1), 1252);
        }
      }
    } else {
      text = codepages_.ToUtf8(pending_bytes_, pending_code_page_);
    }
    pending_bytes_.clear();
    AppendRun(text, pending_style_);
  }

  void AddUnicode(int value) {
    if (state_.destination != Destination::kText) return;
    // RTF writes units above 32767 as negative numbers: -10179 + 65536 is 0xD83D.
    uint32_t unit = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      FlushSurrogate();
      FlushBytes();
      // The high half waits here for its partner; the fallback between the two is skipped before
      // it reaches AddByte and so doesn't disturb it.
      high_surrogate_ = unit;
      return;
    }
    std::string text;
    if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_ != 0) {
      // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00), &text);
      high_surrogate_ = 0;
    } else {
      FlushSurrogate();
      AppendUtf8(unit, &text);
    }
    FlushBytes();
    AppendRun(text, CurrentStyle());
  }

  // A high surrogate not followed by its low half shows as U+FFFD.
  void FlushSurrogate() {
    if (high_surrogate_ == 0) return;
    high_surrogate_ = 0;
    AppendRun("\uFFFD", CurrentStyle());
  }

  void AddText(std::string_view text) {
    if (state_.destination != Destination::kText) return;
    FlushSurrogate();
    FlushBytes();
    AppendRun(text, CurrentStyle());
  }

  void AppendRun(std::string_view text, const TextStyle& style) {
    // No run is ever stored empty, so a paragraph without runs has no text, which EndParagraph
    // relies on.
    if (text.empty()) return;
    auto& runs = current_.runs;
    // Joining equal neighbours undoes the splits that flushing at control words makes: an unknown
    // word in mid-sentence doesn't start a new run.
    if (!runs.empty() && runs.back().style == style) {
      runs.back().text.append(text);
    } else {
      runs.push_back(TextRun{std::string(text), style});
    }
  }

  void EndParagraph(bool keep_empty) {
    // Both go first, so that waiting text lands in this paragraph and not in the next.
    FlushSurrogate();
    FlushBytes();
    if (!keep_empty && current_.runs.empty()) return;
    paragraphs_.push_back(std::move(current_));
    current_ = Paragraph();
  }

  std::string_view in_;
  CodePages& codepages_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  std::vector<GroupState> stack_;
  size_t overflow_ = 0;
  GroupState state_;
  int skip_ = 0;  // fallback characters of the last \u still to skip

  unsigned ansi_code_page_ = 0;  // 0: the machine's ANSI code page
  int default_font_ = 0;
  int table_font_ = 0;
  std::map<int, int> font_charsets_;
  std::vector<ColorEntry> colors_;
  ColorEntry pending_color_;

  // Text bytes not yet decoded; pending_code_page_ and pending_style_ apply to all of them and
  // mean nothing while this is empty.
  std::string pending_bytes_;
  unsigned pending_code_page_ = 0;
  TextStyle pending_style_;
  uint32_t high_surrogate_ = 0;

  std::vector<Paragraph> paragraphs_;
  Paragraph current_;
};

}  // namespace

// Wants the signature at the very first byte, while Read itself passes over whatever precedes the
// first opening brace.
bool LooksLikeRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

unsigned CharsetCodePage(int charset) {
  struct Entry {
    int charset;
    unsigned code_page;
  };
  static constexpr Entry kCharsets[] = {
      {0, 1252},   {2, kSymbolCodePage}, {77, 10000}, {128, 932},  {129, 949},
      {130, 1361}, {134, 936},           {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255},          {178, 1256}, {186, 1257}, {204, 1251},
      {222, 874},  {238, 1250},          {254, 437},  {255, 850},
  };
  for (const Entry& entry : kCharsets) {
    if (entry.charset == charset) return entry.code_page;
  }
  // 0 stands for an unlisted charset; the caller must then choose a page itself, as
  // CurrentCodePage does.
  return 0;
}

std::vector<Paragraph> ReadRtf(std::string_view bytes, CodePages& codepages) {
  return Reader(bytes, codepages).Read();
}

}  // namespace kv
