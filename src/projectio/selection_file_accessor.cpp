/*
 * Moves a selection mask between memory and a one-bit bitmap file. Loading decodes the bytes to a
 * bitmap and fills a new mask from it; saving goes the opposite way from the mask held. Both
 * report through one failure helper, which drops the mask and stores the text, so a caller can
 * rely on a mask being present after success only.
 */
#include "projectio/selection_file_accessor.h"

#include <QFile>

#include "base/boolean_map.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "fileformats/one_bit_bmp.h"
#include "model/image/bitmap.h"
#include "model/image/selection_bitmap.h"

namespace {

// Selection files are small; anything beyond this is no selection file.
constexpr qint64 MaxSelectionFileSize = qint64{1} << 30;

} // namespace

TSelectionFileAccessor::TSelectionFileAccessor() = default;

TSelectionFileAccessor::~TSelectionFileAccessor()
{
    reset();
}

void TSelectionFileAccessor::reset()
{
    FSelection.reset();
    FLastError.clear();
}

bool TSelectionFileAccessor::fail(const QString& error)
{
    // Returning false lets callers record the error and leave in a single statement. Saving uses
    // this as well, so after a failed save the mask must be set again before another try.
    FSelection.reset();
    FLastError = error;
    return false;
}

bool TSelectionFileAccessor::setSelection(const TBooleanMap& selection)
{
    auto copy = std::make_unique<TBooleanMap>();
    // The copy is built aside and replaces the held mask only when complete, so a half-filled mask
    // is never visible.
    if (!copy->assign(selection)) {
        FSelection.reset();
        return false;
    }
    FSelection = std::move(copy);
    return true;
}

bool TSelectionFileAccessor::loadFromFile(const QString& fileName)
{
    // The previous mask goes first, even if the new file then can't be opened.
    reset();
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return fail(FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, refusal));
    // Checked before readAll so that an oversized file isn't pulled into memory.
    if (file.size() > MaxSelectionFileSize)
        return fail(GetText(QStringLiteral("STRING_CONST.018E")));
    const QByteArray bytes = file.readAll();
    TBitmap bitmap;
    const QString error = DecodeOneBitBmp(bytes, bitmap);
    if (!error.isEmpty())
        return fail(error);
    if (bitmap.pixelFormat() != pf1bit)
        return fail(GetText(QStringLiteral("STRING_CONST.018E")));
    // The mask is held before it is filled; each failure below goes through fail, which discards
    // it again.
    FSelection = std::make_unique<TBooleanMap>();
    if (!FSelection->resize(bitmap.width(), bitmap.height(), false))
        return fail(GetText(QStringLiteral("STRING_CONST.000D")));
    if (!FillSelectionFrom1BppBitmap(*FSelection, bitmap))
        return fail(GetText(QStringLiteral("STRING_CONST.018E")));
    return true;
}

bool TSelectionFileAccessor::saveToFile(const QString& fileName)
{
    // Only the error is cleared here, since reset would also free the mask about to be written.
    FLastError.clear();
    if (!FSelection)
        return fail(GetText(QStringLiteral("STRING_CONST.028D")));
    const std::unique_ptr<TBitmap> bitmap = SelectionTo1BppBitmap(*FSelection);
    if (!bitmap)
        return fail(GetText(QStringLiteral("STRING_CONST.000D")));
    const QString error = WriteFileReplacing(fileName, EncodeOneBitBmp(*bitmap));
    if (!error.isEmpty())
        return fail(error);
    return true;
}
