#pragma once

#include "fileformats/palette_file_accessor.h"

// The five palette formats. Each moves a whole 256-entry palette between a
// file and memory. A failed load leaves the caller's palette untouched.

// Exactly 768 bytes: red, green, blue of each entry.
class TRGBPaletteFileAccessor : public TPaletteFileAccessor
{
public:
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool loadFromFile(const QString& fileName, TRGBTable8& palette) override;
    bool saveToFile(const QString& fileName, const TRGBTable8& palette) override;
};

// Exactly 512 bytes: one little-endian word per entry, red in bits 0-4,
// green in 5-9, blue in 10-14.
class TRGB555PaletteFileAccessor : public TPaletteFileAccessor
{
public:
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool loadFromFile(const QString& fileName, TRGBTable8& palette) override;
    bool saveToFile(const QString& fileName, const TRGBTable8& palette) override;

    static uint16_t colorToWord(const TRGBTableEntry& entry);
    // Each 5-bit value v becomes v * 255 / 31, the fraction dropped.
    static TRGBTableEntry wordToColor(uint16_t word);
};

// RIFF "PAL " file with one "data" chunk of 256 four-byte entries.
class TMSPaletteFileAccessor : public TPaletteFileAccessor
{
public:
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool loadFromFile(const QString& fileName, TRGBTable8& palette) override;
    bool saveToFile(const QString& fileName, const TRGBTable8& palette) override;
};

// GIMP text palette.
class TGimpPaletteFileAccessor : public TPaletteFileAccessor
{
public:
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool loadFromFile(const QString& fileName, TRGBTable8& palette) override;
    bool saveToFile(const QString& fileName, const TRGBTable8& palette) override;
};

// JASC text palette.
class TJascPaletteFileAccessor : public TPaletteFileAccessor
{
public:
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    bool loadFromFile(const QString& fileName, TRGBTable8& palette) override;
    bool saveToFile(const QString& fileName, const TRGBTable8& palette) override;
};

// How many leading entries the text formats write: a trailing run of black
// entries (two or more, ending at entry 255) is left out, since reading
// fills the missing entries with black.
int32_t GetTextPaletteEntryCount(const TRGBTable8& palette);
