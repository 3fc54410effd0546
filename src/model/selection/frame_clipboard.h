#pragma once

// TFrameClipboard: the program-wide clipboard of pixels, frames and brushes.
// A copy keeps the complete data internally (every copied layer with its
// frames, tables, alpha, transparent colours, tile maps, captions, blend
// modes, opacities, frame numbers and mask) and puts the active frame,
// merged, on the system clipboard as a 32-bit bitmap with the marker text
// "[Tessary image data]". A paste uses an image of another program when the
// system clipboard holds one without the marker, else the internal data.
//
// The system clipboard is reached through the UI services (core/ui_services.h).
// Foreign bitmaps are checked against their block before use (clipboard_dib.h).
// A picture there that cannot be taken still counts as an image, so that a
// paste is offered and says why it takes nothing.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/work_progress.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"
#include "model/paint/bitmap_brush.h"

class TFloatingPixelDefinition;
class TProject;

class TFrameClipboard
{
public:
    static const QString MarkerText;

    struct TDetails
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t frameCount = 0;
        TPlaneTypeSet planes;
        int32_t transparentColorIndex = -1;
        bool maskAvailable = false;
        int32_t numberOfLayers = 0;

        void reset() { *this = TDetails(); }
    };

    TFrameClipboard();
    ~TFrameClipboard();
    TFrameClipboard(const TFrameClipboard&) = delete;
    TFrameClipboard& operator=(const TFrameClipboard&) = delete;

    // --- Copying (each empties the clipboard first, and again on failure) --------------
    bool copySelectedPixels(TProject& project, bool merge, bool cut);
    bool copyFrames(const TBitmapBrush& brush);
    // Takes the data; the system clipboard stays empty.
    void setData(std::unique_ptr<TFloatingPixelDefinition> pixelDefinition);

    // --- Brushes ------------------------------------------------------------------------
    bool storeBrushes(const std::vector<const TBitmapBrush*>& brushes);
    const std::vector<std::unique_ptr<TBitmapBrush>>& getStoredBrushes() const { return FBrushes; }
    bool hasBrushes() const { return !FBrushes.empty(); }
    void clearBrushes() { FBrushes.clear(); }

    // --- State -----------------------------------------------------------------------------
    bool isEmpty() const;
    void clear();
    bool getDetails(TDetails& details) const;
    TFloatingPixelDefinition* frameData() const { return FFrameData.get(); }
    bool hasInternalData() const { return FFrameData != nullptr; }

    // --- Pasting ------------------------------------------------------------------------------
    // What a paste takes: another program's picture as the bytes of a
    // bitmap, else the clipboard's own pixels (shared, not copied, so that a
    // copy made meanwhile replaces them without touching them). Fetched on
    // the windows' thread; reading it touches nothing else, so that it may
    // run on a thread of its own while the windows answer.
    struct TPasteSource
    {
        bool foreign = false;
        QByteArray foreignDib;
        std::shared_ptr<const TFloatingPixelDefinition> own;
    };
    TPasteSource pasteSource() const;
    // The source's pixels into the definition, without a position: another
    // program's picture as one anonymous layer of its own colours (with its
    // alpha levels), or a copy of the own pixels. False when there are none,
    // they cannot be read, memory runs short or the span's work was stopped.
    static bool readPasteSource(const TPasteSource& source, TFloatingPixelDefinition& definition,
                                const TWorkSpan& span = {});
    // Every paste's one way to the pixels: reads the source into the
    // definition (readPasteSource), then lets `make` make what the paste
    // wants of them, both on a thread of their own while the windows
    // answer; only the hand-over of what was made is left to the caller.
    // The reading fills the first `readPercent` of the progress, `make` the
    // rest; `make` may release the definition, so that its pixels are freed
    // there too. False (definition released) when nothing could be read,
    // `make` failed or the user cancelled.
    using TPixelsUse = std::function<bool(TFloatingPixelDefinition& pixels, const TWorkSpan& span)>;
    static bool readWhileAnswering(TPasteSource source, TFloatingPixelDefinition& definition,
                                   const TPixelsUse& make = {}, int32_t readPercent = 100);
    // What a paste makes of a definition read as above: its size, frames,
    // planes, transparent colour and layers.
    static TDetails detailsOf(const TFloatingPixelDefinition& definition);
    // The pixels alone, read while the windows answer.
    bool pasteTo(TFloatingPixelDefinition& floatingPixelDefinition) const;
    // The brush becomes a picture of the clipboard's pixels (the only layer,
    // or all layers merged), made aside while the windows answer; the brush
    // is untouched when nothing was made or the user cancelled. With `copy`
    // a copy of the brush as it then is comes back too, made aside as well,
    // so that whoever keeps one (the brush storage) need not copy a large
    // picture on the windows' thread.
    bool pasteTo(TBitmapBrush& brush, std::unique_ptr<TBitmapBrush>* copy = nullptr) const;
    // What a new project takes of the clipboard, read while the windows
    // answer: the pixels, what they tell of the project to make, and
    // whether they are another program's picture.
    struct TNewProjectContent
    {
        TNewProjectContent();
        ~TNewProjectContent();
        TNewProjectContent(const TNewProjectContent&) = delete;
        TNewProjectContent& operator=(const TNewProjectContent&) = delete;

        // Whether every layer read has frames, so that a project made to
        // the details takes all its frames from them.
        bool fillsEveryFrame() const;

        std::unique_ptr<TFloatingPixelDefinition> pixels;
        TDetails details;
        bool foreign = false;
        // Copies of the first layer's first frame (colour, and alpha where
        // the pixels have it), made with them: the backup of the frame the
        // new project shows first. Null where none could be made.
        std::unique_ptr<TFrame> backupColor;
        std::unique_ptr<TFrame> backupAlpha;
    };
    bool readForNewProject(TNewProjectContent& content) const;
    // Hands the read frames to a project made to the content's details
    // (their frames exchanged, not copied: the content keeps the project's
    // former ones). False when the project cannot take them.
    static bool pasteDataToNewProject(TProject& project, TNewProjectContent& content);
    // Reads the system clipboard's bitmap into the frames (alpha frame optional).
    bool getImageDataFromWindowsClipboard(TFrame& colorFrame, TFrame* alphaFrame, int32_t originX, int32_t originY,
                                          int32_t colorImportMode, int32_t targetTransparentColor) const;

    // --- The system clipboard ------------------------------------------------------------------
    // Whether a picture is offered there; quick, the picture is not fetched.
    bool windowsClipboardHasImage() const;
    bool windowsClipboardHoldsOwnData() const;
    // An image there that another program put.
    bool hasForeignImage() const { return windowsClipboardHasImage() && !windowsClipboardHoldsOwnData(); }
    // Why another program's picture there cannot be pasted, as the user is
    // told: too large (with its size), more bytes than the clipboard takes
    // of its type (with that bound), data its header does not match,
    // unreadable, or not received whole.
    // Empty when there is none, it can be, or its transfer was cancelled.
    // Only the header is read, so a huge picture costs nothing.
    QString foreignImageRefusal() const;
    // Whether the user stopped the transfer of another program's picture.
    bool foreignImageCancelled() const;

private:
    bool copyFromLayers(TProject& project, bool merge, bool cut);
    bool copyFloatingSelection(TProject& project, bool merge, bool cut);
    bool storeToWindowsClipboard();
    void clearWindowsClipboard();
    bool getWindowsClipboardDetails(TDetails& details) const;

    // Shared with the pastes that read it on a thread of their own.
    std::shared_ptr<TFloatingPixelDefinition> FFrameData;
    std::vector<std::unique_ptr<TBitmapBrush>> FBrushes;
};

// The one program-wide clipboard; null before InitializeFrameClipboard.
TFrameClipboard* FrameClipboard();
void InitializeFrameClipboard();
void FinalizeFrameClipboard();
