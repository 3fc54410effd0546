#pragma once

// The pixel-selection file ".sel": a 1-bit-per-pixel BMP of the mask's size,
// bit value 1 a selected pixel (fileformats/one_bit_bmp.h). Failures leave
// their text in lastError and no mask held.

#include <QString>

#include <memory>

class TBooleanMap;

class TSelectionFileAccessor
{
public:
    TSelectionFileAccessor();
    ~TSelectionFileAccessor();
    TSelectionFileAccessor(const TSelectionFileAccessor&) = delete;
    TSelectionFileAccessor& operator=(const TSelectionFileAccessor&) = delete;

    static QString getFileExtension() { return QStringLiteral("sel"); }

    // Frees the held mask and clears the error.
    void reset();
    bool loadFromFile(const QString& fileName);
    // Replaces the file only once it is complete.
    bool saveToFile(const QString& fileName);

    // None when no mask is held.
    const TBooleanMap* selection() const { return FSelection.get(); }
    // Keeps an independent copy; false (nothing held) when memory runs short.
    bool setSelection(const TBooleanMap& selection);
    const QString& lastError() const { return FLastError; }

private:
    bool fail(const QString& error);

    QString FLastError;
    std::unique_ptr<TBooleanMap> FSelection;
};
