#pragma once

// TTimeLine: the per-frame entries behind the animation time line (an
// optional key frame and the frame settings of each frame), the frame
// selection, the playback range, the first frame the panel shows and the
// audio track. Slot i addresses frame i; slot 0 is never used. The project
// keeps it in step with its frames.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/item_movement.h"
#include "base/numeric.h"
#include "model/project/item_selection.h"

class TProject;

class TTimeLineKeyFrame
{
public:
    QString title;
    // 0x00BBGGRR, red in the low byte.
    uint32_t color = 0;
    bool isMain = false;

    void assign(const TTimeLineKeyFrame& other);
};

class TFrameSettings
{
public:
    QString imageFileName;
    QString imageFileType;

    bool hasImageFile() const { return !imageFileName.isEmpty() && !imageFileType.isEmpty(); }
    void assign(const TFrameSettings& other);
};

class TAudioSettings
{
public:
    QString filePath;
    int32_t startFrame = 1;
    bool mute = false;

    bool hasAudioFile() const { return !filePath.isEmpty(); }
    void assign(const TAudioSettings& other);
};

class TTimeLine
{
public:
    // Key-frame colours, taken in turn.
    static constexpr uint32_t KeyFrameColors[13] = {0x5757CF, 0x5785CF, 0x57B5CF, 0x57CFB9, 0x57CF89,
                                                    0x57CF59, 0xB5CF57, 0xCFB957, 0xCF8957, 0xCF5957,
                                                    0xCF5785, 0xCF57B5, 0xB957CF};

    // No frames until setFrameCount; the project may be null.
    explicit TTimeLine(TProject* project);
    ~TTimeLine();
    TTimeLine(const TTimeLine&) = delete;
    TTimeLine& operator=(const TTimeLine&) = delete;

    // --- Keeping step with the frames ----------------------------------------------------

    void setFrameCount(int32_t numEntries);
    void insertEntry(int32_t position) { insertEntries(position, 1); }
    void insertEntries(int32_t position, int32_t count);
    void deleteEntry(int32_t position) { deleteEntries(position, 1); }
    void deleteEntries(int32_t position, int32_t count);
    // Every slot goes, slot 0 included: the frame count reads -1 until setFrameCount.
    void clear();
    void assign(const TTimeLine& otherTimeLine);
    void swap(int32_t idx1, int32_t idx2);
    void applyMovement(const TItemMovement& movement, bool reverse);

    // --- Key frames ------------------------------------------------------------------------

    // Null outside 1 .. frame count, also when asked to create one.
    TTimeLineKeyFrame* getKeyFrame(int32_t frameIndex, bool createIfMissing);
    TTimeLineKeyFrame* getEntry(int32_t idx) const;
    void removeKeyFrame(int32_t frameIndex);
    void removeKeyFrame(const TTimeLineKeyFrame* keyFrame);
    int32_t getKeyFramePosition(const TTimeLineKeyFrame* keyFrame) const;
    void moveKeyFrame(const TTimeLineKeyFrame* keyFrame, int32_t position);
    void setMainKeyFrame(TTimeLineKeyFrame* keyFrame);
    int32_t getMainKeyFrameIndex() const;
    int32_t getNumberOfKeyFrames();
    // The next / previous frame with a key frame, wrapping around; never the
    // start frame itself; -1 when there is none.
    int32_t findNextKeyFramedIndex(int32_t startFrame) const;
    int32_t findPreviousKeyFramedIndex(int32_t startFrame) const;
    void toggleKeyFrames();

    // --- Frame settings ----------------------------------------------------------------------

    // Throws std::out_of_range outside the slots.
    TFrameSettings* getFrameSettings(int32_t frameIndex) const;
    // The time line takes the settings (null ones are replaced by empty settings).
    void setFrameSettings(int32_t frameIndex, std::unique_ptr<TFrameSettings> settings);

    int32_t getFrameCount() const { return static_cast<int32_t>(FKeyFrames.size()) - 1; }

    // --- Selection and ranges ----------------------------------------------------------------

    TItemSelection& selection() { return FSelection; }
    const TItemSelection& selection() const { return FSelection; }
    int32_t getSelectedFrameCount() const { return getSelectedRangeEnd() - getSelectedRangeStart() + 1; }
    int32_t getSelectedRangeStart() const;
    int32_t getSelectedRangeEnd() const;
    TIntegerArray getSelectedFrames() const;
    int32_t getPlaybackRangeStart() const;
    int32_t getPlaybackRangeEnd() const;
    void correctPlaybackFrameRange(bool resetEndFrame);
    void correctPlaybackFrameRangeOnInsert(int32_t frameToInsertBefore);

    int32_t playbackStartFrame() const { return FPlaybackStartFrame; }
    int32_t playbackEndFrame() const { return FPlaybackEndFrame; }
    void setPlaybackStartFrame(int32_t value);
    void setPlaybackEndFrame(int32_t value);
    int32_t displayStartPosition() const { return FDisplayStartPosition; }
    void setDisplayStartPosition(int32_t value) { FDisplayStartPosition = value; }
    int32_t lastAutoRangeResetFrame() const { return FLastAutoRangeResetFrame; }
    void setLastAutoRangeResetFrame(int32_t value) { FLastAutoRangeResetFrame = value; }
    TAudioSettings& audio() { return *FAudio; }

private:
    void entriesChanged();
    void correctPlaybackFrameRangeOnDelete(int32_t oldFrameCount, int32_t position, int32_t count);

    TProject* FProject;
    std::vector<std::unique_ptr<TTimeLineKeyFrame>> FKeyFrames;
    std::vector<std::unique_ptr<TFrameSettings>> FFrameSettings;
    int32_t FNumKeyFrames = -1;
    int32_t FDisplayStartPosition = 1;
    int32_t FLastAutoRangeResetFrame = -1;
    TItemSelection FSelection;
    int32_t FPlaybackStartFrame = 1;
    int32_t FPlaybackEndFrame = 1;
    std::unique_ptr<TAudioSettings> FAudio;
};
