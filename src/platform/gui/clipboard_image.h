#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gui/picture_byte_bound.h"
#include "platform/gui/x11_selection_reader.h"

// The system clipboard's pictures as device-independent bitmaps (a 40-byte
// or longer header, optional table or masks, rows). Without a GUI application
// object nothing is read or written.

// The private format under which the program keeps its own bitmap bytes.
inline constexpr char ClipboardDibMimeType[] = "application/x-tessary-dib";

// Replaces the content by the bitmap, offered as the private format, as
// "image/bmp" (with the 14-byte file header) and as "image/png", plus the
// text. Empty bitmap and text clear the clipboard.
void PlatformSetClipboardImage(const QByteArray& dib, const QString& text);
// The private format's bytes as they are; else a BMP's bitmap part; else any
// other picture as a 32-bit bitmap with alpha; empty when there is none.
// Another program's picture may take long to come and to convert (on a
// thread of its own): `progress` is told how far it came, and its false
// answer stops the transfer, or drops the picture converted meanwhile.
QByteArray PlatformClipboardDib(const TTransferProgress& progress = {});
// Whether the clipboard offers a picture (the private format or any image
// type), told by the names of its formats alone: no picture is fetched, so
// the answer is quick however large the picture is. A picture offered there
// may still be refused when it is read. What the menus ask: another
// program's answer is kept until the clipboard changes, and a program that
// does not tell its formats at once counts as offering a picture
// (TPictureOfferMemory), so that the question never waits on it.
bool PlatformClipboardOffersPicture();

// A picture on the clipboard that PlatformClipboardDib leaves out.
struct TPlatformRefusedPicture
{
    // The size its header declares; empty when not even that can be read.
    QSize size;
    // Left for its size alone; otherwise it could not be decoded.
    bool tooLarge = false;
    // It did not come whole from the program offering it (that program went
    // away or stopped sending); the other fields say nothing then.
    bool notReceived = false;
    // Its transfer was stopped through `progress`.
    bool cancelled = false;
    // Why the program offering it gave none; the other fields say nothing then.
    enum class TSender { Gave, OffersNoReadableType, Refused, DidNotAnswer } sender = TSender::Gave;
    // More data came than the picture of its header's size can take: it is
    // damaged (size is that of the header).
    bool dataMismatch = false;
    // More data came, or was announced, than this many bytes, the most the
    // clipboard takes of a picture of its type; 0 when that is not why.
    int64_t byteBound = 0;
};
// Why a transfer of the type was dropped once more data came (or was
// announced) than the type's bound, told from the first bytes that came
// (none when the owner announced too many at once): a header declaring a
// size the program does not take is too large; one declaring a size whose
// pictures never take so many bytes does not match its data; a head the
// image readers do not know is no picture they read; else the data went
// beyond the byte bound.
TPlatformRefusedPicture RefusalOfOversizedTransfer(const QString& type, const QByteArray& head);
// Reads the clipboard as PlatformClipboardDib does; nothing when that gives
// a bitmap or the clipboard holds no picture.
std::optional<TPlatformRefusedPicture> PlatformRefusedClipboardPicture(const TTransferProgress& progress = {});

// The same conversions on their own, for tests and for the clipboard above.
QByteArray BmpFileFromDib(const QByteArray& dib);
QByteArray PngFromDib(const QByteArray& dib);
// Told 0..100 as the conversion goes on, from the thread that converts; a
// false answer stops it (nothing comes of it).
using TConversionProgress = std::function<bool(int32_t percent)>;
QByteArray DibFromImageData(const QByteArray& encodedImage, const TConversionProgress& progress = {});
