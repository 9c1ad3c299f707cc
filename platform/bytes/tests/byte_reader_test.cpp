/*
 * Checks the bounded reader over a short, fixed run of bytes: the values it reads, the position it
 * is left at, and what a read past the end reports. The failure tests follow one short read along
 * its path, from the caller's location through the trace to the exception the Failure type throws.
 * Throughout, a failed read must leave the offset where it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes/byte_reader.h"
#include "platform/diag/tests/support/trace_capture.h"

using platform::bytes::BoundedReader;
using platform::bytes::ByteReader;
using platform::bytes::EShortRead;
using platform::bytes::ShortRead;

namespace {

// The upper half has its high bits set, so that reads from offset 4 on show mistakes in sign
// extension or in shifts into the top byte.
const std::vector<std::uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x85, 0x86, 0x87, 0x88};

TEST(ByteReader, NumbersInBothByteOrders) {
  struct Case {
    const char* name;
    std::uint64_t (*read)(ByteReader&);
    std::uint64_t value;
    // The offset expected after the whole lambda, skips included: I8 skips 4 and reads 1, hence 5.
    std::size_t width;
  };
  // Signed values are widened to 64 bits with their sign on both sides: 0x85 is 133 - 256 = -123.
  const Case cases[] = {
      {"U8", [](ByteReader& r) -> std::uint64_t { return r.ReadU8(); }, 0x01, 1},
      {"I8", [](ByteReader& r) -> std::uint64_t { r.Skip(4); return static_cast<std::uint64_t>(r.ReadI8()); },
       static_cast<std::uint64_t>(-123), 5},
      {"U16", [](ByteReader& r) -> std::uint64_t { return r.ReadU16(); }, 0x0201, 2},
      {"I16", [](ByteReader& r) -> std::uint64_t { r.Skip(4); return static_cast<std::uint64_t>(r.ReadI16()); },
       static_cast<std::uint64_t>(std::int16_t(0x8685)), 6},
      {"U32", [](ByteReader& r) -> std::uint64_t { return r.ReadU32(); }, 0x04030201, 4},
      {"U16BE", [](ByteReader& r) -> std::uint64_t { return r.ReadU16BE(); }, 0x0102, 2},
      {"U32BE", [](ByteReader& r) -> std::uint64_t { r.Skip(4); return r.ReadU32BE(); }, 0x85868788, 8},
  };
  for (const Case& c : cases) {
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(c.read(r), c.value) << c.name;
    EXPECT_EQ(r.Offset(), c.width) << c.name;
  }
}

TEST(ByteReader, WindowsSpansAndPositions) {
  ByteReader r{std::span<const std::uint8_t>(kBytes)};
  const std::span<const std::uint8_t> head = r.ReadSpan(3);
  // The same address shows that the span points into the window and copies nothing.
  EXPECT_EQ(head.data(), kBytes.data());
  EXPECT_EQ(head.size(), 3u);
  std::uint8_t copy[2] = {};
  r.ReadBytes(2, copy);
  EXPECT_EQ(copy[0], 0x04);
  EXPECT_EQ(copy[1], 0x85);

  // A sub-reader sees exactly its bytes, and the reader stays where it was.
  ByteReader sub = r.SubReader(2);
  EXPECT_EQ(r.Offset(), 5u);
  // Three bytes read and two copied put the window at offset 5, so the sub-reader holds 0x86 and
  // 0x87. Its end is its own: the next read fails although the outer reader still has a byte.
  EXPECT_EQ(sub.ReadU16BE(), 0x8687);
  EXPECT_TRUE(sub.AtEnd());
  EXPECT_THROW(sub.ReadU8(), EShortRead);

  // The offset just past the last byte is a valid place to seek to; only beyond it does Seek fail.
  r.Seek(8);
  EXPECT_TRUE(r.AtEnd());
  r.Seek(1);
  EXPECT_EQ(r.ReadU8(), 0x02);
  EXPECT_EQ(r.Remaining(), 6u);
  // Reads of nothing succeed even at the end.
  r.Seek(8);
  r.Skip(0);
  EXPECT_TRUE(r.ReadSpan(0).empty());
}

// Each failing read, with the bytes it wanted at the offset where it began.
TEST(ByteReader, AShortReadReadsNothingAndSaysWhatWasShort) {
  struct Case {
    const char* name;
    void (*read)(ByteReader&);
    std::uint64_t offset, wanted, left;
    std::uint64_t stays;  // the position after the failure: where the failing read found it
  };
  // Skips inside a lambda move the reader before the failing call, so "skip" fails at offset 2
  // with 6 left. Seek reports as if reading from the start (offset 0, 9 wanted, 8 left) while the
  // reader stays at 3.
  const Case cases[] = {
      {"U32 at 6", [](ByteReader& r) { r.Skip(6); r.ReadU32(); }, 6, 4, 2, 6},
      {"U32BE at 5", [](ByteReader& r) { r.Skip(5); r.ReadU32BE(); }, 5, 4, 3, 5},
      {"U16 at 7", [](ByteReader& r) { r.Skip(7); r.ReadU16(); }, 7, 2, 1, 7},
      {"U8 at the end", [](ByteReader& r) { r.Skip(8); r.ReadU8(); }, 8, 1, 0, 8},
      {"span", [](ByteReader& r) { r.ReadSpan(9); }, 0, 9, 8, 0},
      {"skip", [](ByteReader& r) { r.Skip(2); r.Skip(7); }, 2, 7, 6, 2},
      {"sub-reader", [](ByteReader& r) { r.SubReader(10); }, 0, 10, 8, 0},
      {"seek past the end", [](ByteReader& r) { r.Skip(3); r.Seek(9); }, 0, 9, 8, 3},
  };
  for (const Case& c : cases) {
    ByteReader r(kBytes.data(), kBytes.size());
    // Stays empty if nothing was thrown, which the assertion below turns into a failure before the
    // fields are read.
    std::optional<ShortRead> failure;
    try {
      c.read(r);
    } catch (const EShortRead& e) {
      failure = e.Detail();
      EXPECT_NE(std::string(e.what()).find(failure->What()), std::string::npos) << c.name;
    }
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->offset, c.offset) << c.name;
    EXPECT_EQ(failure->wanted, c.wanted) << c.name;
    EXPECT_EQ(failure->left, c.left) << c.name;
    EXPECT_EQ(r.Offset(), c.stays) << c.name;
  }
}

// The failure names the file, line and function of the read that was short,
// not a place inside the reader.
void ReadPastTheEnd(ByteReader& r) { r.ReadU32(); }

TEST(ByteReader, AShortReadNamesWhereItHappened) {
  const std::uint8_t two[2] = {1, 2};
  ByteReader r(two, 2);
  try {
    ReadPastTheEnd(r);
    FAIL() << "no failure";
  } catch (const EShortRead& e) {
    const platform::diag::SourceLocation& where = e.Detail().where;
    // The location is a default argument, evaluated where ReadU32 is called. Had the reader not
    // handed it on to Require and Fail, the header's name would appear here.
    EXPECT_NE(std::string(where.file_name()).find("byte_reader_test.cpp"), std::string::npos);
    // Searched for rather than compared, as compilers may spell a function name with its
    // signature.
    EXPECT_NE(std::string(where.function_name()).find("ReadPastTheEnd"), std::string::npos);
    const std::string text = e.what();
    EXPECT_NE(text.find("4 bytes wanted at offset 0, 2 left"), std::string::npos) << text;
    EXPECT_NE(text.find("byte_reader_test.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("ReadPastTheEnd"), std::string::npos) << text;
  }
  EXPECT_EQ(r.Offset(), 0u);
}

// A decoder chooses what a short read throws.
struct DecoderError {
  ShortRead detail;
};
struct ThrowDecoderError {
  // Raise must not return: Fail is itself noreturn and calls it last.
  [[noreturn]] static void Raise(const ShortRead& s) { throw DecoderError{s}; }
};

TEST(ByteReader, TheDecoderChoosesWhatAShortReadThrows) {
  const std::uint8_t bytes[3] = {1, 2, 3};
  BoundedReader<ThrowDecoderError, std::uint32_t> r(bytes, 3);
  r.Skip(1);
  try {
    r.ReadU32BE();
    FAIL() << "no failure";
  } catch (const DecoderError& e) {
    EXPECT_EQ(e.detail.offset, 1u);
    EXPECT_EQ(e.detail.wanted, 4u);
    EXPECT_EQ(e.detail.left, 2u);
  }
  // 32-bit sizes: a count near the top of the range does not wrap round.
  EXPECT_THROW(r.Skip(0xFFFFFFFFu), DecoderError);
  // Require compares the count with the 2 bytes left and never adds it to the offset; in 32 bits,
  // 1 + 0xFFFFFFFF would wrap to 0 and seem to fit.
  EXPECT_THROW(r.SubReader(0xFFFFFFFEu), DecoderError);
  EXPECT_EQ(r.Offset(), 1u);
}

TEST(ByteReader, AShortReadLeavesATrace) {
  // Must exist before the failing read, whose line it is to catch.
  platform::diag::testing::TraceCapture capture;
  const std::uint8_t one[1] = {1};
  ByteReader r(one, 1);
  EXPECT_THROW(r.ReadU16BE(), EShortRead);
  // One failure leaves exactly one line, although the read passes through Take, Require and Fail.
  ASSERT_EQ(capture.Lines().size(), 1u);
  // The trace gets What() and the location separately, so the parenthesis follows "left" directly,
  // without the " at " of Describe().
  EXPECT_NE(capture.LineWith({"trace: short read: 2 bytes wanted at offset 0, 1 left (", "byte_reader_test.cpp:"}), "")
      << capture.Lines()[0];
}

}  // namespace
