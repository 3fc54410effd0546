#pragma once

#include <QString>

#include "base/types.h"

// Base of the palette file formats. An accessor holds no file state: each
// operation takes the file name and the palette, and a failure returns false
// with its text kept in `lastError` until the next failure.
class TPaletteFileAccessor
{
public:
    TPaletteFileAccessor() = default;
    virtual ~TPaletteFileAccessor() = default;

    TPaletteFileAccessor(const TPaletteFileAccessor&) = delete;
    TPaletteFileAccessor& operator=(const TPaletteFileAccessor&) = delete;

    // Without the dot.
    virtual QString getFileExtension() const = 0;
    virtual QString getFileBoxDescription() const = 0;
    virtual QString getFileTypeId() const = 0;
    // Fills the palette in place.
    virtual bool loadFromFile(const QString& fileName, TRGBTable8& palette) = 0;
    virtual bool saveToFile(const QString& fileName, const TRGBTable8& palette) = 0;

    const QString& lastError() const { return FLastError; }

protected:
    // The translated message of the key, a line break and the file name.
    void setError(const QString& textKey, const QString& fileName);

    QString FLastError;
};
