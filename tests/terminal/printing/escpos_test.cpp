/*
 * Tests the byte-level ESC/POS builders: `encodeText`, the `ESC_COMMANDS` table, `buildEscPosQr`
 * and `toHex`. The QR sequence is compared byte for byte once and then decoded for its length
 * limit, its payload encoding and its module size. Text encoding is table-driven through a
 * parameterised suite named after each case.
 */
#include "terminal/printing/escpos.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/escpos_decoder.hpp"

namespace velmora::printing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct EncodeCase {
  const char* name;
  std::string text;
  Bytes expected;
};

class EncodeText : public ::testing::TestWithParam<EncodeCase> {};

// Each valid UTF-8 code point up to U+00FF becomes its own byte. Anything higher becomes one '?'.
// In malformed input each stray byte becomes '?' and the bytes after it are decoded again, so in
// "x\xC3(" the '(' survives.
TEST_P(EncodeText, OneBytePerCodePoint) {
  EXPECT_EQ(encodeText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeText,
    ::testing::Values(
        EncodeCase{"latin1_accent", "Café", {0x43, 0x61, 0x66, 0xE9}},
        EncodeCase{"last_latin1", "\xC3\xBF", {0xFF}},   // ÿ
        EncodeCase{"beyond_latin1", "\xC5\x92", {'?'}},  // Œ (U+0152)
        EncodeCase{"euro_sign", "5\xE2\x82\xAC", {'5', '?'}},
        EncodeCase{"arabic_letters", "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7", {'?', '?', '?', '?'}},
        EncodeCase{"emoji_is_one_character",
                   "a\xF0\x9F\x98\x80"
                   "b",
                   {'a', '?', 'b'}},
        EncodeCase{"malformed_utf8", "x\xC3(", {'x', '?', '('}},
        EncodeCase{"truncated_sequence", "\xE2\x82", {'?', '?'}},
        EncodeCase{"no_line_end_added", "a\nb", {'a', '\n', 'b'}}, EncodeCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EscCommands, TableHoldsTheDocumentedBytes) {
  const auto bytes = [](const EscCommand& c) { return Bytes(c.bytes().begin(), c.bytes().end()); };
  EXPECT_EQ(bytes(ESC_COMMANDS.INIT), (Bytes{0x1B, 0x40}));
  EXPECT_EQ(bytes(ESC_COMMANDS.ALIGN_RIGHT), (Bytes{0x1B, 0x61, 0x02}));
  EXPECT_EQ(bytes(ESC_COMMANDS.DOUBLE_WIDTH_ON), (Bytes{0x1D, 0x21, 0x10}));
  EXPECT_EQ(bytes(ESC_COMMANDS.CUT_PAPER_PARTIAL), (Bytes{0x1D, 0x56, 0x01}));
  EXPECT_EQ(bytes(ESC_COMMANDS.FEED_LINE), (Bytes{0x0A}));
  EXPECT_EQ(bytes(EscCommandTable::FEED_LINES(4)), (Bytes{0x1B, 0x64, 0x04}));
}

TEST(EscPosQr, ExactSequenceForAShortCode) {
  // With module size 4 and the two-byte payload "AB", the store length is 2 + 3 = 5.
  const Bytes qr = buildEscPosQr("AB", 4);
  const Bytes expected = {0x1B, 0x61, 0x01,                              // centred
                          0x1D, 0x28, 0x6B, 4, 0, 49, 65, 50, 0,         // model 2
                          0x1D, 0x28, 0x6B, 3, 0, 49, 67, 4,             // module size
                          0x1D, 0x28, 0x6B, 3, 0, 49, 69, 49,            // error correction M
                          0x1D, 0x28, 0x6B, 5, 0, 49, 80, 48, 'A', 'B',  // store k + 3 = 5
                          0x1D, 0x28, 0x6B, 3, 0, 49, 81, 48,            // print
                          0x0A};
  EXPECT_EQ(qr, expected);
}

TEST(EscPosQr, DataBeyond700BytesIsDropped) {
  // 703 bytes of data are cut to 700. The store length is then 700 + 3 = 703 = 2 × 256 + 191,
  // written low byte first.
  const std::string code(703, 'Z');
  const Bytes qr = buildEscPosQr(code, 5);
  // The store command follows ALIGN_CENTER (3), model (9), module size (8) and correction (8).
  const std::size_t store = 3 + 9 + 8 + 8;
  ASSERT_EQ(qr[store + 2], 0x6B);
  EXPECT_EQ(qr[store + 3], 191);  // 703 = 700 + 3
  EXPECT_EQ(qr[store + 4], 2);

  const testing::DecodedReceipt printed = testing::decodeEscPos(qr);
  ASSERT_EQ(printed.qrs().size(), 1u);
  EXPECT_EQ(printed.qrs()[0].payload, std::string(700, 'Z'));
  EXPECT_TRUE(printed.problems.empty()) << ::testing::PrintToString(printed.problems);
}

// The payload is encoded with `encodeText` before storing. 'é' takes one byte and 'ش' becomes '?',
// which gives 9 stored bytes.
TEST(EscPosQr, PayloadIsTheEncodedTextSoAccentsCountOneByte) {
  const testing::DecodedReceipt printed = testing::decodeEscPos(buildEscPosQr("ORD:é|U:ش", 5));
  ASSERT_EQ(printed.qrs().size(), 1u);
  EXPECT_EQ(printed.qrs()[0].payload, "ORD:é|U:?");
  EXPECT_EQ(printed.qrs()[0].storedBytes, 9u);
  EXPECT_EQ(printed.qrs()[0].errorCorrection, 49);
  EXPECT_EQ(printed.qrs()[0].model, 50);
  EXPECT_EQ(printed.qrs()[0].align, testing::Align::Center);
}

TEST(EscPosQr, ModuleSizeIsFlooredAndClamped) {
  // The request is floored and then clamped to 3..8, so 4.9 → 4, 10 → 8 and −1 → 3. NaN and
  // infinity fall back to 5.
  const std::vector<std::pair<double, int>> cases = {{10, 8}, {2, 3},  {4.9, 4}, {8, 8},
                                                     {3, 3},  {-1, 3}, {NAN, 5}, {INFINITY, 5}};
  for (const auto& [requested, expected] : cases) {
    const auto printed = testing::decodeEscPos(buildEscPosQr("x", requested));
    ASSERT_EQ(printed.qrs().size(), 1u);
    EXPECT_EQ(printed.qrs()[0].moduleSize, expected) << "requested " << requested;
  }
}

// A zero byte still gives "00", and an empty input gives an empty string.
TEST(Hex, TwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(toHex(Bytes{0x1B, 0x40, 0x0A, 0xE9, 0x00}), "1b400ae900");
  EXPECT_EQ(toHex(Bytes{}), "");
}

}  // namespace
}  // namespace velmora::printing
