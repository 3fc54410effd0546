#pragma once

// The keyboard toggles of the tile-map engine's edit modes. Each switches
// the engine to modifying tiles and sets the existing-tiles or new-tiles mode
// to the item's; pressing it while that mode is in force switches the
// special mode off again (etemModify, ntemCreateTiles). A temporary item's
// mode lasts only while its key is held: the next key release, however short
// the press, puts back the mode that was in force.

#include <QObject>

#include <cstdint>
#include <functional>

#include "model/tilemap/tile_map_engine.h"
#include "ui/common/temporary_shortcut_processor.h"

class TProject;

class TTileEditModeKeys : public QObject
{
public:
    // Finds an open project by its id (null once it is closed).
    using TProjectLookup = std::function<TProject*(int32_t projectId)>;

    // Watches the application's key releases once installed on it.
    TTileEditModeKeys(QObject* parent, TProjectLookup findProject, TMillisecondClock clock = {});

    void toggleExistingTilesMode(TProject& project, TExistingTilesEditMode target, bool temporary, uint16_t shortcut);
    void toggleNewTilesMode(TProject& project, TNewTilesEditMode target, bool temporary, uint16_t shortcut);
    // Every key release ends a temporary mode.
    void keyReleased() { FProcessor.processKeyUp(); }
    bool temporaryModeActive() const { return FProcessor.isActive(); }

    // After every change of a mode, with the project whose engine changed.
    std::function<void(TProject&)> onModesChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename TMode>
    void toggle(TProject& project, TMode target, bool temporary, uint16_t shortcut, TMode offMode,
                TMode (TTileMapEngine::*get)() const, void (TTileMapEngine::*set)(TMode));

    TProjectLookup FFindProject;
    TTemporaryShortcutProcessor FProcessor;
};
