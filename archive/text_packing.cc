#include "archive/text_packing.h"

#include <zlib.h>

#include "formats/md5.h"

namespace kv {
namespace {

constexpr size_t kWindow = size_t{1} << MAX_WBITS;
// A text longer than the window is packed on its base in pieces of this
// size, each a deflate stream of its own primed with the part of the base
// around the same place: from kBehind bytes before the piece's start, one
// window long. Two texts of a node differ in a few names and dates, so the
// base's bytes at a place are what the text holds there, give or take the
// difference in length of what came before.
constexpr size_t kPiece = size_t{16} << 10;
constexpr size_t kBehind = size_t{8} << 10;

// The part of base a raw deflate window holds.
std::string_view Window(std::string_view base) {
  return base.size() > kWindow ? base.substr(base.size() - kWindow) : base;
}

// The part of base that primes the piece of a text starting at offset.
std::string_view PieceBase(std::string_view base, size_t offset) {
  const size_t from = offset > kBehind ? offset - kBehind : 0;
  if (from >= base.size()) return Window(base);
  return base.substr(from, kWindow);
}

// text as one raw deflate stream primed with dictionary (at most a window).
bool Deflate(std::string_view text, std::string_view dictionary, std::string* out) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    deflateEnd(&z);
    return false;
  }
  out->assign(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  const int code = deflate(&z, Z_FINISH);
  out->resize(out->size() - z.avail_out);
  deflateEnd(&z);
  return code == Z_STREAM_END;
}

// One raw deflate stream primed with dictionary appended to *text; false
// when it is not whole or *text would pass max_size bytes.
bool Inflate(std::string_view packed, std::string_view dictionary, size_t max_size,
             std::string* text) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  if (!dictionary.empty() &&
      inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    inflateEnd(&z);
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  char piece[16384];
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(piece);
    z.avail_out = sizeof piece;
    code = inflate(&z, Z_NO_FLUSH);
    if (code != Z_OK && code != Z_STREAM_END) break;
    text->append(piece, sizeof piece - z.avail_out);
    if (text->size() > max_size) code = Z_MEM_ERROR;
    if (code == Z_OK && z.avail_in == 0 && z.avail_out != 0) code = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  return code == Z_STREAM_END && z.avail_in == 0;
}

// The pieces: each its packed length (4 bytes, little-endian), then the
// piece.
bool PackPieces(std::string_view text, std::string_view base, std::string* packed) {
  std::string out, piece;
  for (size_t offset = 0; offset < text.size(); offset += kPiece) {
    if (!Deflate(text.substr(offset, kPiece), PieceBase(base, offset), &piece)) return false;
    for (int shift = 0; shift < 32; shift += 8)
      out += static_cast<char>((piece.size() >> shift) & 0xFF);
    out += piece;
    if (out.size() >= text.size()) return false;
  }
  *packed = std::move(out);
  return true;
}

Status UnpackPieces(std::string_view packed, std::string_view base, std::string* text) {
  text->clear();
  for (size_t at = 0; at < packed.size();) {
    if (packed.size() - at < 4) return Status::Corruption("a stored node text is cut short");
    size_t length = 0;
    for (int k = 0; k < 4; ++k)
      length |= static_cast<size_t>(static_cast<unsigned char>(packed[at + k])) << (8 * k);
    at += 4;
    if (length > packed.size() - at) return Status::Corruption("a stored node text is cut short");
    const size_t offset = text->size();
    if (offset % kPiece != 0 ||
        !Inflate(packed.substr(at, length), PieceBase(base, offset), offset + kPiece, text) ||
        (text->size() - offset != kPiece && at + length != packed.size()))
      return Status::Corruption("a stored node text does not unpack");
    at += length;
  }
  return Status::OK();
}

}  // namespace

TextPacking PackText(std::string_view text, std::string* packed, std::string_view base) {
  if (text.empty()) return TextPacking::kPlain;
  if (!base.empty() && (text.size() > kWindow || base.size() > kWindow))
    return PackPieces(text, base, packed) ? TextPacking::kPiecesOnBase : TextPacking::kPlain;
  std::string out;
  if (!Deflate(text, Window(base), &out) || out.size() >= text.size()) return TextPacking::kPlain;
  *packed = std::move(out);
  return base.empty() ? TextPacking::kDeflated : TextPacking::kDeflatedOnBase;
}

Status UnpackText(std::string_view packed, std::string* text, std::string_view base,
                  size_t max_size) {
  text->clear();
  if (!Inflate(packed, Window(base), max_size, text)) {
    text->clear();
    return Status::Corruption("a stored node text does not unpack");
  }
  return Status::OK();
}

Status StoredText(int packing, std::string_view body, int base_packing, std::string_view base_body,
                  std::string* text) {
  const auto kind = static_cast<TextPacking>(packing);
  switch (kind) {
    case TextPacking::kPlain:
      text->assign(body);
      return Status::OK();
    case TextPacking::kDeflated:
      return UnpackText(body, text);
    case TextPacking::kDeflatedOnBase:
    case TextPacking::kPiecesOnBase: {
      std::string base;
      if (static_cast<TextPacking>(base_packing) == TextPacking::kDeflated) {
        if (Status unpacked = UnpackText(base_body, &base); !unpacked.ok()) return unpacked;
      } else if (static_cast<TextPacking>(base_packing) == TextPacking::kPlain) {
        base.assign(base_body);
      } else {
        return Status::Corruption("a stored node text has no usable base");
      }
      return kind == TextPacking::kPiecesOnBase ? UnpackPieces(body, base, text)
                                                : UnpackText(body, text, base);
    }
  }
  return Status::Corruption("a stored node text is packed in an unknown way");
}

std::string TextDigest(std::string_view text) {
  Md5Context context;
  Md5Init(context);
  Md5Update(context, text.data(), text.size());
  return Md5ToText(Md5Final(context)).substr(0, kTextDigestLength);
}

}  // namespace kv
