#include <gtest/gtest.h>

#include <QString>

#include <QBuffer>
#include <QImage>

#include <cstdint>

#include "platform/gui/picture_byte_bound.h"
#include "platform/gui/selection_transfer.h"

namespace {

using TState = TSelectionTransfer::TState;

constexpr int64_t SilenceMs = 1000;

} // namespace

// A transfer lasts as long as the owner keeps sending: only a silence of the
// whole limit between two pieces breaks it off, however long it runs.
TEST(SelectionTransferTest, AnIncrementalTransferRunsAsLongAsPiecesKeepComing)
{
    TSelectionTransfer transfer(SilenceMs, 0);
    transfer.answeredIncrementally(8, 500);
    int64_t now = 500;
    for (const char* piece : {"ab", "cd", "ef", "gh"}) {
        now += SilenceMs - 1;
        transfer.checkSilence(now);
        ASSERT_EQ(transfer.state(), TState::Receiving) << now;
        transfer.chunkArrived(QByteArray(piece), now);
    }
    EXPECT_EQ(transfer.percent(), 99);
    transfer.chunkArrived(QByteArray(), now + 10);
    EXPECT_EQ(transfer.state(), TState::Received);
    EXPECT_TRUE(transfer.finished());
    EXPECT_EQ(transfer.takeData(), QByteArray("abcdefgh"));
}

TEST(SelectionTransferTest, ATransferEndsWithTheWayItStopped)
{
    struct Case
    {
        const char* what;
        void (*stop)(TSelectionTransfer& transfer);
        TState state;
    };
    const Case cases[] = {
        {"the owner stays silent for the limit",
         [](TSelectionTransfer& t) { t.checkSilence(100 + SilenceMs); }, TState::BrokenOff},
        {"the owner goes away", [](TSelectionTransfer& t) { t.ownerGone(); }, TState::BrokenOff},
        {"the user cancels", [](TSelectionTransfer& t) { t.cancel(); }, TState::Cancelled},
    };
    for (const Case& c : cases) {
        TSelectionTransfer transfer(SilenceMs, 0);
        transfer.answeredIncrementally(100, 100);
        transfer.chunkArrived(QByteArray(50, 'x'), 100);
        EXPECT_EQ(transfer.percent(), 50) << c.what;
        c.stop(transfer);
        EXPECT_EQ(transfer.state(), c.state) << c.what;
        // Nothing of a transfer that did not end is given, and later pieces change nothing.
        transfer.chunkArrived(QByteArray(), 200);
        EXPECT_EQ(transfer.state(), c.state) << c.what;
        EXPECT_TRUE(transfer.takeData().isEmpty()) << c.what;
    }
}

// The owner's first answer: data at once, a refusal, or no answer at all.
TEST(SelectionTransferTest, TheOwnersAnswerDecidesTheKindOfTransfer)
{
    TSelectionTransfer whole(SilenceMs, 0);
    whole.answeredWhole(QByteArray("BM"));
    EXPECT_EQ(whole.state(), TState::Received);
    EXPECT_EQ(whole.takeData(), QByteArray("BM"));

    TSelectionTransfer refused(SilenceMs, 0);
    refused.refused();
    EXPECT_EQ(refused.state(), TState::Refused);

    TSelectionTransfer unanswered(SilenceMs, 0);
    unanswered.checkSilence(SilenceMs - 1);
    EXPECT_EQ(unanswered.state(), TState::Requested);
    // Pieces before the answer are no part of it.
    unanswered.chunkArrived(QByteArray("x"), 10);
    unanswered.checkSilence(SilenceMs);
    EXPECT_EQ(unanswered.state(), TState::Unanswered);

    // A size the owner does not announce still shows that the transfer runs.
    TSelectionTransfer unknownSize(SilenceMs, 0);
    unknownSize.answeredIncrementally(0, 0);
    unknownSize.chunkArrived(QByteArray(1000, 'x'), 0);
    EXPECT_EQ(unknownSize.percent(), 1);
}

// An owner that has not begun to answer within the answer limit is told as
// not answering; once it sends a transfer, only the silence limit between
// the pieces counts.
TEST(SelectionTransferTest, TheAnswerHasItsOwnLimitAndAPieceTheSilenceLimit)
{
    constexpr int64_t AnswerMs = 100;
    TSelectionTransfer silent(SilenceMs, 0);
    silent.setAnswerLimit(AnswerMs);
    silent.checkSilence(AnswerMs - 1);
    EXPECT_EQ(silent.state(), TState::Requested);
    silent.checkSilence(AnswerMs);
    EXPECT_EQ(silent.state(), TState::Unanswered);

    TSelectionTransfer running(SilenceMs, 0);
    running.setAnswerLimit(AnswerMs);
    const int64_t answeredMs = AnswerMs - 1;
    running.answeredIncrementally(4, answeredMs);
    running.checkSilence(answeredMs + SilenceMs - 1);
    EXPECT_EQ(running.state(), TState::Receiving);
    const int64_t pieceMs = answeredMs + SilenceMs - 1;
    running.chunkArrived(QByteArray("ab"), pieceMs);
    running.checkSilence(pieceMs + SilenceMs - 1);
    EXPECT_EQ(running.state(), TState::Receiving);
    running.checkSilence(pieceMs + SilenceMs);
    EXPECT_EQ(running.state(), TState::BrokenOff);
}

namespace {

QByteArray BmpHead(int32_t width, int32_t height, uint16_t bits)
{
    QByteArray head(54, '\0');
    auto put = [&head](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[offset + i] = static_cast<char>(value >> (8 * i));
    };
    head[0] = 'B';
    head[1] = 'M';
    put(10, 54);
    put(14, 40);
    put(18, static_cast<uint32_t>(width));
    put(22, static_cast<uint32_t>(height));
    put(26, 1u | uint32_t{bits} << 16);
    return head;
}

QByteArray PngHead(uint32_t width, uint32_t height)
{
    QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            head.append(static_cast<char>(value >> shift));
    head.append("\x08\x06\0\0\0", 5);
    return head;
}

} // namespace

// However much an owner sends, the transfer ends as too large once more
// came than any picture of its type needs, or than its header announced,
// and what came is dropped. The data is made piece by piece as a sender
// makes it: a 4 GiB transfer never exists whole.
TEST(SelectionTransferTest, ATransferIsRefusedAsSoonAsItIsKnownToBeTooLarge)
{
    constexpr int64_t Piece = int64_t{1} << 20;
    constexpr int64_t Sent = int64_t{4} << 30;
    const int64_t smallBitmap = 54 + 64 * 64 * 4;
    const QByteArray zeros(Piece, '\0');
    struct Case
    {
        const char* what;
        QString type;
        QByteArray head;
        // The transfer must have ended by this many bytes.
        int64_t endsBy;
    };
    const Case cases[] = {
        {"a PNG type with no header", QStringLiteral("image/png"), QByteArray(64, '\0'),
         MaxOtherPictureBytes + 2 * Piece},
        {"a bitmap longer than its header announces", QStringLiteral("image/bmp"), BmpHead(64, 64, 32),
         smallBitmap + MetadataAllowanceBytes + 2 * Piece},
        {"a PNG longer than its header announces", QStringLiteral("image/png"), PngHead(16, 16),
         MetadataAllowanceBytes + 2 * Piece},
        {"a bitmap wider than any picture", QStringLiteral("image/bmp"), BmpHead(MaxReceivedPictureSide + 1, 2, 32),
         Piece},
        {"a bitmap of more pixels than a paste takes", QStringLiteral("image/bmp"), BmpHead(20000, -20000, 32),
         Piece},
        {"a PNG higher than any picture", QStringLiteral("image/png"), PngHead(1, MaxReceivedPictureSide + 1),
         Piece},
    };
    for (const Case& c : cases) {
        const QString type = c.type;
        TSelectionTransfer transfer(SilenceMs, 0, [type](const QByteArray& head) { return MostPictureBytes(type, head); });
        transfer.answeredIncrementally(0, 0);
        QByteArray first = c.head;
        first.append(zeros.left(Piece - first.size()));
        int64_t sent = 0;
        while (sent < Sent && !transfer.finished()) {
            const QByteArray& piece = sent == 0 ? first : zeros;
            transfer.chunkArrived(piece, 0);
            sent += piece.size();
        }
        EXPECT_EQ(transfer.state(), TState::TooLarge) << c.what;
        EXPECT_LE(sent, c.endsBy) << c.what;
        EXPECT_TRUE(transfer.takeData().isEmpty()) << c.what;
        // The head stays, to tell the size the picture announced.
        EXPECT_EQ(transfer.head().left(c.head.size()), c.head) << c.what;
    }
}

TEST(SelectionTransferTest, AnAnnouncedOrWholeAnswerBeyondTheBoundIsRefusedAtOnce)
{
    const auto bmpBound = [](const QByteArray& head) { return MostPictureBytes(QStringLiteral("image/bmp"), head); };
    TSelectionTransfer announced(SilenceMs, 0, bmpBound);
    announced.answeredIncrementally(UINT32_MAX, 0);
    EXPECT_EQ(announced.state(), TState::TooLarge);

    QByteArray whole = BmpHead(2, 2, 32);
    whole.append(QByteArray(2 * 2 * 4, '\0'));
    TSelectionTransfer fits(SilenceMs, 0, bmpBound);
    fits.answeredWhole(whole);
    EXPECT_EQ(fits.state(), TState::Received);
    EXPECT_EQ(fits.takeData(), whole);

    TSelectionTransfer beyond(SilenceMs, 0, bmpBound);
    beyond.answeredWhole(whole + QByteArray(MetadataAllowanceBytes + (int64_t{1} << 20), '\0'));
    EXPECT_EQ(beyond.state(), TState::TooLarge);

    // A picture within its header's size comes whole, piece by piece.
    TSelectionTransfer pieces(SilenceMs, 0, bmpBound);
    pieces.answeredIncrementally(whole.size(), 0);
    pieces.chunkArrived(whole.left(30), 0);
    pieces.chunkArrived(whole.mid(30), 0);
    pieces.chunkArrived(QByteArray(), 0);
    EXPECT_EQ(pieces.state(), TState::Received);
    EXPECT_EQ(pieces.takeData(), whole);
}

namespace {

// The bytes of a PNG chunk as a file has them: length, type and data, CRC.
QByteArray PngChunk(const QByteArray& typeAndData)
{
    QByteArray chunk;
    const auto length = static_cast<uint32_t>(typeAndData.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(static_cast<char>(length >> shift));
    chunk.append(typeAndData);
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : typeAndData) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(static_cast<char>(crc >> shift));
    return chunk;
}

// A 16 x 16 PNG carrying `metadataBytes` of text before its pixels.
QByteArray PngWithMetadata(int64_t metadataBytes)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 4));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Signature and header chunk: 8 + 25 bytes.
    return png.left(33) + PngChunk(QByteArray("tEXtComment") + '\0' + QByteArray(metadataBytes, 'x')) + png.mid(33);
}

} // namespace

// The bound counts what a valid picture of the size its header announces may
// bring: its pixels as the type stores them, and metadata beside them. A
// picture of every size a paste takes may come; a larger one is refused by
// its header alone.
TEST(SelectionTransferTest, EveryValidPictureAPasteTakesComesWhole)
{
    struct Case
    {
        const char* what;
        QString type;
        QByteArray head;
        // The bytes of the largest file of the announced size: its plain rows.
        int64_t pictureBytes;
    };
    const QString png = QStringLiteral("image/png");
    const QString bmp = QStringLiteral("image/bmp");
    const Case cases[] = {
        {"a 5,792 x 5,792 PNG", png, PngHead(5792, 5792), 5792 * (1 + 5792 * 4)},
        {"a 6,000 x 6,000 PNG", png, PngHead(6000, 6000), 6000 * (1 + 6000 * 4)},
        {"a 16,384 x 16,384 PNG", png, PngHead(16384, 16384), 16384 * (1 + int64_t{16384} * 4)},
        {"a 32,000 x 8 PNG", png, PngHead(MaxReceivedPictureSide, 8), 8 * (1 + int64_t{MaxReceivedPictureSide} * 4)},
        {"a 6,000 x 6,000 bitmap", bmp, BmpHead(6000, 6000, 32), 54 + 6000 * 6000 * 4},
        {"a 16,384 x 16,384 bitmap", bmp, BmpHead(16384, -16384, 32), 54 + int64_t{16384} * 16384 * 4},
    };
    for (const Case& c : cases)
        EXPECT_GE(MostPictureBytes(c.type, c.head), c.pictureBytes + MetadataAllowanceBytes) << c.what;
    for (const QByteArray& head : {PngHead(16385, 16384), PngHead(MaxReceivedPictureSide + 1, 1)})
        EXPECT_EQ(MostPictureBytes(png, head), 0);
    EXPECT_EQ(MostPictureBytes(bmp, BmpHead(16385, 16384, 8)), 0);

    // A small PNG with 2 MiB of text, as the program reads it from a file,
    // comes whole, piece by piece.
    const QByteArray file = PngWithMetadata(int64_t{2} << 20);
    ASSERT_FALSE(QImage::fromData(file, "PNG").isNull());
    TSelectionTransfer transfer(SilenceMs, 0, [png](const QByteArray& head) { return MostPictureBytes(png, head); });
    transfer.answeredIncrementally(file.size(), 0);
    for (int64_t at = 0; at < file.size(); at += 256 << 10)
        transfer.chunkArrived(file.mid(at, 256 << 10), 0);
    transfer.chunkArrived(QByteArray(), 0);
    EXPECT_EQ(transfer.state(), TState::Received);
    EXPECT_EQ(transfer.takeData(), file);
}
