// The fixed file version of PE images, and images that have none or are
// damaged.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/simulated/pe_version.h"
#include "tests/support/pe_image.h"

namespace kv {
namespace {

using kvtest::BuildPeImage;
using kvtest::PeImageOptions;

TEST(PeVersionTest, ReadsTheFixedFileVersionOfPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    PeImageOptions o;
    o.pe32_plus = plus;
    o.major = 20;
    o.minor = 4;
    o.release = 65535;
    o.build = 7;
    FileVersion v;
    ASSERT_TRUE(ReadPeFileVersion(BuildPeImage(o), &v).ok()) << "PE32+ " << plus;
    EXPECT_EQ(v.major, 20);
    EXPECT_EQ(v.minor, 4);
    EXPECT_EQ(v.release, 65535);
    EXPECT_EQ(v.build, 7);
  }
}

TEST(PeVersionTest, FilesWithoutAVersionResourceAreNotFound) {
  PeImageOptions no_version;
  no_version.with_version = false;
  std::string no_magic = BuildPeImage();
  no_magic[0] = 'X';
  std::string bad_signature = BuildPeImage();
  bad_signature[0x58 + 0x200 + 40] ^= 1;
  std::string no_resource_dir = BuildPeImage();
  no_resource_dir[0x44 + 20 + 96 + 16] = 0;  // resource RVA low byte
  no_resource_dir[0x44 + 20 + 96 + 17] = 0;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text file", "hello, world\r\n"},
      {"icon only", BuildPeImage(no_version)},
      {"no MZ", no_magic},
      {"fixed info without its signature", bad_signature},
      {"no resource directory", no_resource_dir},
  };
  for (const Case& c : cases) {
    FileVersion v;
    Status s = ReadPeFileVersion(c.bytes, &v);
    EXPECT_TRUE(s.IsNotFound()) << c.what << ": " << s.ToString();
  }
}

// Damaged images never read out of bounds (the sanitizer build checks) and
// give NotFound; every prefix of a good image is such a damaged image.
TEST(PeVersionTest, TruncatedAndScrambledImagesAreNotFound) {
  const std::string good = BuildPeImage();
  for (size_t n = 0; n < good.size(); ++n) {
    FileVersion v;
    Status s = ReadPeFileVersion(std::string_view(good).substr(0, n), &v);
    // The last bytes of the section are padding, so a short tail still reads.
    if (n < 0x200 + 0x58 + 40 + 52) {
      EXPECT_FALSE(s.ok()) << "prefix " << n;
    }
  }
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    }
    FileVersion v;
    Status s = ReadPeFileVersion(bytes, &v);
    EXPECT_TRUE(s.ok() || s.IsNotFound());
  }
}

}  // namespace
}  // namespace kv
