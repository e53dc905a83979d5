#include "archive/text_packing.h"

#include <zlib.h>

#include "formats/md5.h"

namespace kv {
namespace {

// The part of base a raw deflate window holds.
std::string_view Window(std::string_view base) {
  constexpr size_t kWindow = size_t{1} << MAX_WBITS;
  return base.size() > kWindow ? base.substr(base.size() - kWindow) : base;
}

}  // namespace

bool PackText(std::string_view text, std::string* packed, std::string_view base) {
  if (text.empty()) return false;
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  base = Window(base);
  if (!base.empty() && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(base.data()),
                                            static_cast<uInt>(base.size())) != Z_OK) {
    deflateEnd(&z);
    return false;
  }
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&z, Z_FINISH);
  const size_t size = out.size() - z.avail_out;
  deflateEnd(&z);
  if (code != Z_STREAM_END || size >= text.size()) return false;
  out.resize(size);
  *packed = std::move(out);
  return true;
}

Status UnpackText(std::string_view packed, std::string* text, std::string_view base,
                  size_t max_size) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Status::IOError("cannot start inflating");
  base = Window(base);
  if (!base.empty() && inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(base.data()),
                                            static_cast<uInt>(base.size())) != Z_OK) {
    inflateEnd(&z);
    return Status::IOError("cannot start inflating");
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  text->clear();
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
  if (code != Z_STREAM_END) {
    text->clear();
    return Status::Corruption("a stored node text does not unpack");
  }
  return Status::OK();
}

Status StoredText(int packing, std::string_view body, int base_packing, std::string_view base_body,
                  std::string* text) {
  switch (static_cast<TextPacking>(packing)) {
    case TextPacking::kPlain:
      text->assign(body);
      return Status::OK();
    case TextPacking::kDeflated:
      return UnpackText(body, text);
    case TextPacking::kDeflatedOnBase: {
      std::string base;
      if (static_cast<TextPacking>(base_packing) == TextPacking::kDeflated) {
        if (Status unpacked = UnpackText(base_body, &base); !unpacked.ok()) return unpacked;
      } else if (static_cast<TextPacking>(base_packing) == TextPacking::kPlain) {
        base.assign(base_body);
      } else {
        return Status::Corruption("a stored node text has no usable base");
      }
      return UnpackText(body, text, base);
    }
  }
  return Status::Corruption("a stored node text is packed in an unknown way");
}

std::string TextDigest(std::string_view text) {
  Md5Context context;
  Md5Init(context);
  Md5Update(context, text.data(), text.size());
  return Md5ToText(Md5Final(context));
}

}  // namespace kv
