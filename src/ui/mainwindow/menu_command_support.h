#pragma once

// Small steps the menu commands share.

#include <QString>

#include <memory>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"

// The refresh after a change of the frame count or the canvas size.
inline const TUiUpdateElementsSet StructureRefresh{ueActiveFramePixelDisplay, ueDimensions,    ueAnimationSettings,
                                                   uePixelSelectionChanged,   ueColorPalettes, ueProjectAttributes,
                                                   ueTileLibrary};
// The refresh after the active frame changed.
inline const TUiUpdateElementsSet FrameChangeRefresh{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes};

inline void PostUiUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(elements));
}

inline void ShowErrorMessage(const QString& text)
{
    ExecuteMessage(text, mtError, {mbOK});
}

inline void ShowErrorMessageOf(const char* textKey)
{
    ShowErrorMessage(GetText(QString::fromLatin1(textKey)));
}

// No reader took a file: the error of reading it (which names the file and
// says why) when there was one, else the command's own text for a format it
// cannot use.
inline void ShowNoReaderMessage(const QString& readError, const char* textKey)
{
    if (readError.isEmpty())
        ShowErrorMessageOf(textKey);
    else
        ShowErrorMessage(readError);
}
