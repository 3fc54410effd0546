/*
 * Lets a test drive code that asks for a sprite sheet's rows or frame size: the test sets the
 * answer fields beforehand, and afterwards reads the counters and the arguments that were passed.
 */
#pragma once

// A stand-in for the sprite-sheet dialogs that answers as told and records
// what it was asked; installed for its lifetime.

#include "fileformats/sprite_sheet_dialogs.h"

class TFakeSpriteSheetDialogs : public ISpriteSheetDialogs
{
public:
    // Fakes may nest, but must go in reverse order of creation, as each puts back the one it
    // found.
    TFakeSpriteSheetDialogs() : FPrevious(SpriteSheetDialogs()) { SetSpriteSheetDialogs(this); }
    ~TFakeSpriteSheetDialogs() override { SetSpriteSheetDialogs(FPrevious); }
    TFakeSpriteSheetDialogs(const TFakeSpriteSheetDialogs&) = delete;
    TFakeSpriteSheetDialogs& operator=(const TFakeSpriteSheetDialogs&) = delete;

    int32_t requestFrameRows(int32_t numFrames, int32_t numRows) override
    {
        ++rowsAsked;
        askedFrames = numFrames;
        askedRows = numRows;
        return rowsAnswer;
    }
    bool requestFrameSize(int32_t sheetWidth, int32_t sheetHeight, int32_t& frameWidth,
                          int32_t& frameHeight) override
    {
        ++sizeAsked;
        askedSheetWidth = sheetWidth;
        askedSheetHeight = sheetHeight;
        // Written even when sizeConfirmed is false, so a refusal also overwrites the caller's
        // variables.
        frameWidth = frameWidthAnswer;
        frameHeight = frameHeightAnswer;
        return sizeConfirmed;
    }

    // 0 = cancelled.
    int32_t rowsAnswer = 0;
    bool sizeConfirmed = false;
    int32_t frameWidthAnswer = 0;
    int32_t frameHeightAnswer = 0;

    // The counters add up; the asked values hold the latest call's.
    int32_t rowsAsked = 0;
    int32_t askedFrames = 0;
    int32_t askedRows = 0;
    int32_t sizeAsked = 0;
    int32_t askedSheetWidth = 0;
    int32_t askedSheetHeight = 0;

private:
    ISpriteSheetDialogs* FPrevious;
};
