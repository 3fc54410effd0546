#include "model/history/run_length_packer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& source)
{
    std::unique_ptr<uint8_t[]> packed;
    const int32_t length = RleCompress(source.data(), static_cast<int32_t>(source.size()), packed);
    if (length == 0)
        return {};
    return Bytes(packed.get(), packed.get() + length);
}

Bytes Unpack(const Bytes& packed, int32_t targetSize)
{
    Bytes target(static_cast<size_t>(targetSize), 0xEE);
    const int32_t written =
        RleDecompress(packed.data(), static_cast<int32_t>(packed.size()), target.data(), targetSize);
    target.resize(static_cast<size_t>(written));
    return target;
}

Bytes Repeat(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Noise(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// The plain byte-by-byte greedy packer the fast one must match exactly.
Bytes ReferencePack(const Bytes& source)
{
    const size_t count = source.size();
    Bytes packed;
    size_t s = 0;
    while (s < count) {
        size_t run = 1;
        while (run < 127 && s + run < count && source[s + run] == source[s])
            ++run;
        if (run >= 2) {
            packed.push_back(static_cast<uint8_t>(0x80 + run));
            packed.push_back(source[s]);
            s += run;
            continue;
        }
        size_t length = 1;
        while (length < 127 && s + length < count
               && !(s + length + 1 < count && source[s + length + 1] == source[s + length]))
            ++length;
        packed.push_back(static_cast<uint8_t>(length));
        packed.insert(packed.end(), source.begin() + static_cast<ptrdiff_t>(s),
                      source.begin() + static_cast<ptrdiff_t>(s + length));
        s += length;
    }
    return packed;
}

// Runs whose lengths are drawn from [shortest, longest], of `colours` values.
Bytes RandomRuns(std::mt19937& random, size_t count, uint32_t shortest, uint32_t longest, uint32_t colours)
{
    Bytes bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const uint32_t run = shortest + random() % (longest - shortest + 1);
        const auto value = static_cast<uint8_t>(random() % colours);
        for (uint32_t k = 0; k < run && bytes.size() < count; ++k)
            bytes.push_back(value);
    }
    return bytes;
}

struct PackCase
{
    const char* name;
    Bytes source;
    Bytes packed;
};

TEST(RunLengthPackerTest, PacksGreedilyIntoRunsAndLiterals)
{
    const PackCase cases[] = {
        {"four equal", {0x41, 0x41, 0x41, 0x41}, {0x84, 0x41}},
        {"three different", {0x41, 0x42, 0x43}, {0x03, 0x41, 0x42, 0x43}},
        {"pair inside", {0x41, 0x42, 0x42, 0x43}, {0x01, 0x41, 0x82, 0x42, 0x01, 0x43}},
        {"single byte", {0x07}, {0x01, 0x07}},
        {"pair", {0x00, 0x00}, {0x82, 0x00}},
        {"127 equal", Repeat(127, 9), {0xFF, 9}},
        {"128 equal", Repeat(128, 9), {0xFF, 9, 0x01, 9}},
        {"129 equal", Repeat(129, 9), {0xFF, 9, 0x82, 9}},
        {"300 equal", Repeat(300, 9), {0xFF, 9, 0xFF, 9, 0xAE, 9}},
    };
    for (const PackCase& c : cases)
        EXPECT_EQ(Pack(c.source), c.packed) << c.name;
}

TEST(RunLengthPackerTest, LiteralsHoldAtMost127BytesAndNeverZeroTokens)
{
    // 0, 1, 2, ... never repeats a neighbour: literals only.
    Bytes source(300);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    const Bytes packed = Pack(source);
    ASSERT_EQ(packed.size(), 300u + 3u);
    EXPECT_EQ(packed[0], 127);
    EXPECT_EQ(packed[128], 127);
    EXPECT_EQ(packed[256], 300 - 254);

    const Bytes noisy = Pack(Noise(5000, 3));
    size_t pos = 0;
    while (pos < noisy.size()) {
        const uint8_t token = noisy[pos];
        ASSERT_NE(token, 0x00);
        ASSERT_NE(token, 0x80);
        pos += token >= 0x80 ? 2 : 1 + token;
    }
    EXPECT_EQ(pos, noisy.size());
}

TEST(RunLengthPackerTest, RoundTripsRunsNoiseAndEdgeLengths)
{
    std::vector<Bytes> sources;
    for (size_t n : {1, 2, 3, 126, 127, 128, 129, 254, 255, 256, 300, 1000})
        sources.push_back(Repeat(n, 0xA5));
    for (size_t n : {1, 2, 126, 127, 128, 129, 4096})
        sources.push_back(Noise(n, static_cast<uint32_t>(n)));
    // Runs broken by single bytes, pairs between literals, and a literal
    // that ends just before the input does.
    sources.push_back(Concat({Repeat(200, 1), {2}, Repeat(2, 3), Noise(130, 9), Repeat(127, 0), {4, 5}}));
    Bytes alternating(1001);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = static_cast<uint8_t>((i / 2) % 3);
    sources.push_back(alternating);

    for (const Bytes& source : sources) {
        const Bytes packed = Pack(source);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(Unpack(packed, static_cast<int32_t>(source.size())), source) << source.size();
    }
}

TEST(RunLengthPackerTest, MatchesTheReferencePackerOnRandomInput)
{
    struct Shape
    {
        uint32_t shortest;
        uint32_t longest;
        uint32_t colours;
    };
    // Single bytes and pairs, dithering, sprite-like runs, runs around the
    // 127-byte token limit, and few colours so that neighbouring runs merge.
    const Shape shapes[] = {{1, 1, 256}, {1, 2, 3},    {1, 24, 256},  {1, 24, 2},  {16, 400, 256},
                            {120, 135, 256}, {250, 260, 4}, {1, 300, 2}, {1, 9, 256}};
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        const Shape& shape = shapes[static_cast<size_t>(round) % std::size(shapes)];
        // Lengths around the eight-byte steps and the token limit, and longer ones.
        const size_t count = random() % 3 == 0 ? 1 + random() % 40 : 1 + random() % 3000;
        const Bytes source = RandomRuns(random, count, shape.shortest, shape.longest, shape.colours);
        const Bytes packed = Pack(source);
        ASSERT_EQ(packed, ReferencePack(source)) << "round " << round << ", " << count << " bytes";
        ASSERT_EQ(Unpack(packed, static_cast<int32_t>(source.size())), source) << "round " << round;
    }
}

TEST(RunLengthPackerTest, BlocksOfManyKindsOfRunsMatchTheReferencePacker)
{
    // Long inputs, where every token is found and unpacked in wide steps, with
    // the kinds of content changing along the block, and a tail of each kind.
    std::mt19937 random(77);
    Bytes source;
    for (int part = 0; part < 60; ++part) {
        const uint32_t kind = random() % 5;
        const Bytes piece = kind == 0   ? RandomRuns(random, 9000, 1, 24, 256)
                            : kind == 1 ? RandomRuns(random, 9000, 16, 400, 256)
                            : kind == 2 ? RandomRuns(random, 9000, 1, 2, 3)
                            : kind == 3 ? Noise(9000, static_cast<uint32_t>(part))
                                        : RandomRuns(random, 9000, 60, 140, 2);
        source.insert(source.end(), piece.begin(), piece.end() - random() % 100);
    }
    for (size_t cut : {source.size(), source.size() - 1, source.size() - 63, source.size() - 191}) {
        const Bytes block(source.begin(), source.begin() + static_cast<ptrdiff_t>(cut));
        const Bytes packed = Pack(block);
        ASSERT_EQ(packed, ReferencePack(block)) << cut;
        ASSERT_EQ(Unpack(packed, static_cast<int32_t>(block.size())), block) << cut;
    }
}

TEST(RunLengthPackerTest, WorstCaseInputFitsTheBuffer)
{
    // One-byte literals before pairs: x yy x yy ... packs to 4 bytes per 3.
    for (size_t count : {1, 2, 3, 4, 5, 299, 300, 301, 30000}) {
        Bytes source(count);
        for (size_t i = 0; i < count; ++i)
            source[i] = i % 3 == 0 ? static_cast<uint8_t>(i / 3) : 0xFF;
        const Bytes packed = Pack(source);
        EXPECT_EQ(packed, ReferencePack(source)) << count;
        EXPECT_EQ(Unpack(packed, static_cast<int32_t>(count)), source) << count;
    }
}

TEST(RunLengthPackerTest, NothingToPackGivesNoBuffer)
{
    std::unique_ptr<uint8_t[]> packed;
    const uint8_t byte = 1;
    EXPECT_EQ(RleCompress(&byte, 0, packed), 0);
    EXPECT_EQ(packed, nullptr);
    EXPECT_EQ(RleCompress(&byte, -5, packed), 0);
    EXPECT_EQ(packed, nullptr);
}

TEST(RunLengthPackerTest, UnpackingStaysInsideTargetAndInput)
{
    // A run longer than the target stops at the target's end.
    EXPECT_EQ(Unpack({0xFF, 7}, 10), Repeat(10, 7));
    // A literal stops at the target's end too, and the following token is not read.
    EXPECT_EQ(Unpack({0x05, 1, 2, 3, 4, 5, 0x83, 9}, 3), (Bytes{1, 2, 3}));
    // A literal that claims more bytes than the input holds copies what is there.
    EXPECT_EQ(Unpack({0x7F, 1, 2, 3}, 100), (Bytes{1, 2, 3}));
    // A lone byte at the end is ignored.
    EXPECT_EQ(Unpack({0x82, 4, 0x85}, 100), (Bytes{4, 4}));
    // Zero-length tokens produce nothing and do not stall.
    EXPECT_EQ(Unpack({0x80, 1, 0x00, 0x82, 6}, 100), (Bytes{6, 6}));
    EXPECT_EQ(Unpack({}, 100), Bytes{});
}

} // namespace
