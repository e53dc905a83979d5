/*
 * Checks the MD5 code at three levels: the Init, Update, Final sequence on memory, the digest of
 * an open stream, and the digest of a file opened by path. The memory level is compared with fixed
 * digests first, and the stream tests then use it to compute what they expect. MemoryFile stands
 * in for a real file there, so the tests can count reads, make one fail and look at the position
 * afterwards. The path level runs on a simulated machine, where sharing conflicts can be set up.
 */
#include "formats/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// Runs the whole sequence on a fresh context in one Update. The length comes from the view, so
// zero bytes inside the data are hashed too.
std::string DigestOf(std::string_view bytes) {
  Md5Context context;
  Md5Init(context);
  Md5Update(context, bytes.data(), bytes.size());
  return Md5ToText(Md5Final(context));
}

// Bytes that differ from position to position, so a misplaced block shows.
std::string Pattern(size_t n) {
  // The sequence starts 3, 10, 17 and repeats only after 251 bytes, which divides neither 64 nor
  // 4096. Byte 4096 is therefore 61 while byte 0 is 3, and swapped chunks change the digest.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
  return s;
}

TEST(Md5Test, Rfc1321TestSuiteInUpperCase) {
  const struct {
    const char* input;
    const char* digest;
  } kCases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DigestOf(c.input), c.digest) << '"' << c.input << '"';
  // 1,000,000 is exactly 15,625 blocks of 64 bytes, so the padding gets a block of its own.
  EXPECT_EQ(DigestOf(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

// Lengths around the padding and block boundaries and around the file chunk
// size, with digests computed by an independent MD5.
const struct {
  // MD5 appends one marker byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one block, while
  // 56 bytes spill into a second.
  size_t length;
  const char* digest;
} kBoundaryCases[] = {
    {55, "030157BE00035D098644CFC70E5DEAEA"},   {56, "8E758DF1EC8681FC06DAA64253668F13"},
    {63, "4A805576B511A836FEFEE199FB797AE5"},   {64, "7A0CBE2EAB91195C56EAE7F83588D243"},
    {65, "940B4E909B09D4828B0EEBE642613192"},   {4095, "9DED1152A27D42112A35075B1E00196D"},
    {4096, "7BFB657E3295823BB1FC0E6DE0DCE0F4"}, {4097, "115DC8519508F9FA0A3C1E30AF33FBE1"},
    {8193, "F63D40F60F2CF80D9FB9B034FF2D948E"},
};

TEST(Md5Test, BoundaryLengthsOneShotAndInRandomPieces) {
  // The fixed seed gives the same pieces on each run, so a failing round can be repeated.
  std::mt19937 random(1321);
  for (const auto& c : kBoundaryCases) {
    const std::string data = Pattern(c.length);
    EXPECT_EQ(DigestOf(data), c.digest) << c.length;

    // The same bytes fed in pieces of 0..130 bytes: the partial-block
    // buffering must not change the digest.
    for (int round = 0; round < 20; ++round) {
      Md5Context context;
      Md5Init(context);
      size_t at = 0;
      while (at < data.size()) {
        // A piece of 0 leaves at where it was and checks that an empty Update changes nothing; 130
        // can complete a started block and still cover another whole one.
        const size_t piece = std::min<size_t>(random() % 131, data.size() - at);
        Md5Update(context, data.data() + at, piece);
        at += piece;
      }
      ASSERT_EQ(Md5ToText(Md5Final(context)), c.digest) << c.length << " round " << round;
    }
  }
}

TEST(Md5Test, FinalZeroesTheContext) {
  Md5Context context;
  Md5Init(context);
  Md5Update(context, "abc", 3);
  (void)Md5Final(context);
  Md5Context zero;
  // memcmp looks at the whole object, so Final has to clear the buffered input as well as the
  // state. A finished context needs Md5Init before it is used again.
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(Md5Test, TextIsUpperCaseHexOfEveryByte) {
  Md5Digest digest;
  // i * 17 repeats the hex digit i, from 0x00 to 15 * 17 = 0xFF, so both halves of a byte and
  // leading zeros are covered.
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(i * 17);
  EXPECT_EQ(Md5ToText(digest), "00112233445566778899AABBCCDDEEFF");
}

// An in-memory file that records its reads and can fail on a given read.
class MemoryFile : public ReadableFile {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  Status Read(size_t n, char* scratch, size_t* got) override {
    // Records the size asked for, not the size delivered, and does so before the failure check, so
    // a failing read counts too.
    reads.push_back(n);
    // With fail_at_read at 1 the first read gives 1 > 1 and succeeds, the second gives 2 > 1 and
    // fails, as does any later one.
    if (fail_at_read >= 0 && static_cast<int>(reads.size()) > fail_at_read) {
      *got = 0;
      return Status::IOError("read failed");
    }
    // Without the comparison, a position past the end would wrap around to a huge unsigned count.
    const size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    *got = std::min(n, left);
    std::memcpy(scratch, bytes_.data() + position_, *got);
    position_ += *got;
    return Status::OK();
  }
  Status Seek(uint64_t offset) override {
    position_ = offset;
    return Status::OK();
  }
  uint64_t Position() const override { return position_; }
  Status Size(uint64_t* size) override {
    *size = bytes_.size();
    return Status::OK();
  }

  std::vector<size_t> reads;
  int fail_at_read = -1;  // reads before the failing one; -1: never fails

 private:
  std::string bytes_;
  uint64_t position_ = 0;
};

TEST(Md5OfStreamTest, DigestsWholeContentInChunksAndRestoresPosition) {
  const struct {
    size_t length;
    size_t expected_reads;  // a read that ends at the noted size is the last
  } kCases[] = {{0, 1},
                {kMd5ReadSize - 1, 1},
                {kMd5ReadSize, 1},
                {kMd5ReadSize + 1, 2},
                {2 * kMd5ReadSize + 1, 3}};
  for (const auto& c : kCases) {
    MemoryFile file(Pattern(c.length));
    // Starting in the middle shows that the digest covers the content from byte 0 and that the
    // caller's position comes back.
    ASSERT_TRUE(file.Seek(c.length / 2).ok());
    Md5Context context;
    Md5Init(context);
    const std::string data = Pattern(c.length);
    Md5Update(context, data.data(), data.size());
    EXPECT_EQ(Md5OfStream(file), Md5Final(context)) << c.length;
    // An empty file still costs one read, and a file of exactly kMd5ReadSize bytes needs no extra
    // read to find its end.
    EXPECT_EQ(file.reads.size(), c.expected_reads) << c.length;
    for (size_t n : file.reads) EXPECT_EQ(n, kMd5ReadSize);
    EXPECT_EQ(file.Position(), c.length / 2);
  }
  MemoryFile empty("");
  EXPECT_EQ(Md5ToText(Md5OfStream(empty)), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5OfStreamTest, ReadErrorRaisesAfterRestoringPosition) {
  // The content is longer than one chunk, so a second read is certain to happen, and that is the
  // one that fails.
  MemoryFile file(Pattern(kMd5ReadSize + 10000));
  ASSERT_TRUE(file.Seek(123).ok());
  file.fail_at_read = 1;
  try {
    (void)Md5OfStream(file);
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), error_kind::kInOut);
    EXPECT_STREQ(e.what(), "read failed");
  }
  // The first read moved the position on, so it has to be put back before the error leaves
  // Md5OfStream.
  EXPECT_EQ(file.Position(), 123u);
}

TEST(Md5OfFileTest, DigestsOrRaisesWhenTheFileCannotBeOpenedExclusively) {
  kvtest::MachineBuilder builder;
  builder.File("C:\\Data\\abc.txt", "abc").File("C:\\Data\\held.txt", "x");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Files& files = machine->platform().files;
  EXPECT_EQ(Md5ToText(Md5OfFile(files, "C:\\Data\\abc.txt")), "900150983CD24FB0D6963F7D28E17F72");

  // Never used again, but its lifetime keeps the file held until the test ends.
  auto foreign = machine->HoldOpen("C:\\Data\\held.txt");
  std::unique_ptr<ReadableFile> ours;
  // This open also shows that the Md5OfFile call above has released its own handle.
  ASSERT_TRUE(files.OpenForRead("C:\\Data\\abc.txt", ShareMode::kRead, &ours).ok());
  // Held by another process, by a handle of our own, or missing.
  for (const char* path : {"C:\\Data\\held.txt", "C:\\Data\\abc.txt", "C:\\Data\\none.txt"}) {
    try {
      (void)Md5OfFile(files, path);
      // Unlike FAIL, this lets the loop go on to the remaining paths.
      ADD_FAILURE() << "no error for " << path;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), error_kind::kFileOpen) << path;
      EXPECT_STRNE(e.what(), "") << path;
    }
  }
  // Once our handle is gone the same path works again, so the open handle was the reason for the
  // refusal.
  ours.reset();
  EXPECT_EQ(Md5ToText(Md5OfFile(files, "C:\\Data\\abc.txt")), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
}  // namespace kv
