// The archive encoding's readers and writers: runs of fixed-size items,
// texts read in place or passed, and what a short input does to each.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Archive.h"

namespace {

// An integer, a byte, a double and an integer: 17 bytes.
std::vector<std::uint8_t> FourItems() {
    ArchiveWriter w;
    w.WriteI32(-2);
    w.WriteU8(0xAB);
    w.WriteDouble(-0.0);
    w.WriteI32(0x01020304);
    return w.Take();
}

struct Items {
    std::int32_t A = 7;
    std::uint8_t B = 7;
    double C = 7.0;
    std::int32_t D = 7;
};

TEST(ArchiveTest, AFixedRunWritesAndReadsAsItsItemsOneByOne) {
    ArchiveWriter w;
    w.WriteFixed(std::int32_t{-2}, std::uint8_t{0xAB}, -0.0, std::int32_t{0x01020304});
    const std::vector<std::uint8_t> run = w.Take();
    ASSERT_EQ(run, FourItems());
    EXPECT_EQ(run, (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0x80, 4, 3,
                                              2, 1}));

    ArchiveReader r(run);
    Items i;
    r.ReadFixed(i.A, i.B, i.C, i.D);
    EXPECT_TRUE(r.Ok() && r.AtEnd());
    EXPECT_EQ(i.A, -2);
    EXPECT_EQ(i.B, 0xAB);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(i.C), std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(i.D, 0x01020304);
}

// Cut anywhere, a run fails as reading its items one by one fails: the same
// message, the same position, the items that were there kept and the rest
// zeros. A reader that failed before reads only zeros and keeps its message.
TEST(ArchiveTest, AShortFixedRunFailsAsItsItemsOneByOne) {
    const std::vector<std::uint8_t> run = FourItems();
    for (std::size_t cut = 0; cut < run.size(); ++cut) {
        const std::span<const std::uint8_t> part(run.data(), cut);
        ArchiveReader one(part);
        Items expected;
        expected.A = one.ReadI32();
        expected.B = one.ReadU8();
        expected.C = one.ReadDouble();
        expected.D = one.ReadI32();
        ArchiveReader r(part);
        Items got;
        r.ReadFixed(got.A, got.B, got.C, got.D);
        ASSERT_FALSE(r.Ok()) << cut;
        EXPECT_EQ(r.ErrorText(), one.ErrorText()) << cut;
        EXPECT_EQ(r.Position(), one.Position()) << cut;
        EXPECT_EQ(got.A, expected.A) << cut;
        EXPECT_EQ(got.B, expected.B) << cut;
        EXPECT_EQ(got.C, expected.C) << cut;
        EXPECT_EQ(got.D, expected.D) << cut;
    }
    ArchiveReader r(std::span<const std::uint8_t>(run.data(), 9));
    Items got;
    r.ReadFixed(got.A, got.B, got.C, got.D);
    EXPECT_EQ(r.ErrorText(), "the file ends early (8-byte value at byte 5)");

    ArchiveReader failed(std::span<const std::uint8_t>(run.data(), 2));
    failed.ReadI32();
    const std::string first = failed.ErrorText();
    failed.ReadFixed(got.A, got.B, got.C, got.D);
    EXPECT_EQ(failed.ErrorText(), first);
    EXPECT_EQ(got.A, 0);
    EXPECT_EQ(got.B, 0);
    EXPECT_EQ(got.C, 0.0);
    EXPECT_EQ(got.D, 0);
}

std::vector<std::uint8_t> Text(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> v;
    for (int b : bytes)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Reading a text into a string that has room, or passing it, ends as reading
// it into a new string does: position, error, and the text (empty on a
// failure).
TEST(ArchiveTest, ATextReadInPlaceOrPassedEndsAsAReadOne) {
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"short", Text({3, 'a', 'b', 'c', 9})},
        {"empty", Text({0})},
        {"16-bit length", Text({0xFF, 0x01, 0x00, 'x', 9})},
        {"16-bit characters", Text({0xFF, 0xFE, 0xFF, 2, 'h', 0, 0xE9, 0, 9})},
        {"16-bit character with no single byte", Text({0xFF, 0xFE, 0xFF, 2, 'h', 0, 0x2D, 0x4E})},
        {"longer than the file", Text({5, 'a', 'b'})},
        {"length cut short", Text({0xFF, 0x01})},
        {"nothing", Text({})},
    };
    for (const auto& c : cases) {
        ArchiveReader fresh(c.Bytes);
        const std::string expected = fresh.ReadString();

        ArchiveReader inPlace(c.Bytes);
        std::string text = "left over from before";
        inPlace.ReadString(text);
        EXPECT_EQ(text, expected) << c.Name;

        ArchiveReader passed(c.Bytes);
        passed.SkipString();

        for (const ArchiveReader* r : {&inPlace, &passed}) {
            EXPECT_EQ(r->Ok(), fresh.Ok()) << c.Name;
            EXPECT_EQ(r->ErrorText(), fresh.ErrorText()) << c.Name;
            EXPECT_EQ(r->Position(), fresh.Position()) << c.Name;
        }
    }
}

TEST(ArchiveTest, AWriterGivenABufferWritesInItsStorageFromTheStart) {
    std::vector<std::uint8_t> room(100, 0xEE);
    const std::uint8_t* storage = room.data();
    ArchiveWriter w(std::move(room), 16);
    w.WriteString("ab");
    w.WriteI32(5);
    const std::vector<std::uint8_t> out = w.Take();
    EXPECT_EQ(out, Text({2, 'a', 'b', 5, 0, 0, 0}));
    EXPECT_EQ(out.data(), storage);
}

TEST(ArchiveTest, TrySkipPassesOnlyBytesThatAreThereAndSetsNoError) {
    const std::vector<std::uint8_t> bytes = Text({1, 2, 3});
    ArchiveReader r(bytes);
    EXPECT_FALSE(r.TrySkip(4));
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_TRUE(r.TrySkip(3));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.TrySkip(0));

    ArchiveReader failed(bytes);
    failed.ReadDouble();
    EXPECT_FALSE(failed.TrySkip(0)) << "a reader that failed passes nothing";
}

} // namespace
