#pragma once

// The side file of a sprite-sheet image: the image name without its
// extension followed by ".asd.json", a JSON object with the grid and one
// entry per frame (delay, key-frame caption and colour). The older fixed
// form, ".asd" ("ASDE", 16-bit columns and rows, little-endian), is still read
// when it is the only one; it is never written, and every save removes it.
// So when both exist the JSON file is the sheet's own grid and the fixed one
// an older file that is left aside.

#include <QString>

#include <cstdint>
#include <vector>

// Per-frame data of a sheet, index 0 = the sheet's first frame.
struct TExtraFrameData
{
    // The colour of a key frame that has none of its own.
    static constexpr uint32_t NoColor = 0x7F000000;
    static constexpr uint16_t DefaultDuration = 80;

    bool keyFrame = false;
    QString title;
    uint16_t duration = DefaultDuration;
    // 0x00BBGGRR, or NoColor.
    uint32_t color = 0;
};

struct TSpriteSheetSideFileContent
{
    // 0 when the file does not say.
    int32_t columns = 0;
    int32_t rows = 0;
    // The frame entries read; -1 when the file has none (or is the fixed form).
    int32_t frameCount = -1;
    std::vector<TExtraFrameData> frames;
};

// Where the sheet image stores the grid written with it.
struct TSpriteSheetSideFileHeader
{
    QString imageFileName;
    int32_t width = 0;
    int32_t height = 0;
    int32_t columns = 0;
    int32_t rows = 0;
};

namespace sprite_sheet_side_file {

// Frame entries a side file may hold.
inline constexpr int32_t MaxFrames = 9999;

QString JsonFileName(const QString& imageFileName);
QString FixedFileName(const QString& imageFileName);
bool Exists(const QString& imageFileName);
// The side file Read takes: the JSON form when it exists, else the fixed one.
QString FileRead(const QString& imageFileName);
// The older fixed-form file that Read leaves aside because the JSON form
// exists beside it; empty when there is none.
QString FileLeftAside(const QString& imageFileName);

// Reads the side file of the image, when there is one, and checks it against
// the image size: no grid cell may be empty of pixels and every frame entry
// must have a cell. Empty on success and when there is no side file; else
// "Invalid Sprite Sheet details File!", the file system's or the JSON
// reader's message. `content` is only changed on success.
QString Read(const QString& imageFileName, int32_t imageWidth, int32_t imageHeight,
             TSpriteSheetSideFileContent& content);

// The JSON text, members in the fixed order, indented.
QByteArray ToJson(const TSpriteSheetSideFileHeader& header, const std::vector<TExtraFrameData>& frames);
// Removes the fixed-form file (through the file gate) and replaces the JSON
// file; empty on success, else the file system's message (the old file is
// then left whole).
QString Write(const QString& imageFileName, const TSpriteSheetSideFileHeader& header,
              const std::vector<TExtraFrameData>& frames);

} // namespace sprite_sheet_side_file
