/*
 * Switches the edit modes of a project's tile-map engine by key and undoes a temporary switch when
 * a key comes up. Both public toggles feed one template with the getter, setter and off mode of
 * their kind. A temporary switch hands the processor a restore step, which the application-wide
 * event filter sets off at the next real key release.
 */
#include "ui/mainwindow/tile_edit_mode_keys.h"

#include <QEvent>
#include <QKeyEvent>

#include "model/project/project.h"

TTileEditModeKeys::TTileEditModeKeys(QObject* parent, TProjectLookup findProject, TMillisecondClock clock)
    : QObject(parent), FFindProject(std::move(findProject)), FProcessor(std::move(clock))
{
}

void TTileEditModeKeys::toggleExistingTilesMode(TProject& project, TExistingTilesEditMode target, bool temporary,
                                                uint16_t shortcut)
{
    toggle(project, target, temporary, shortcut, etemModify, &TTileMapEngine::existingTilesEditMode,
           &TTileMapEngine::setExistingTilesEditMode);
}

void TTileEditModeKeys::toggleNewTilesMode(TProject& project, TNewTilesEditMode target, bool temporary,
                                           uint16_t shortcut)
{
    toggle(project, target, temporary, shortcut, ntemCreateTiles, &TTileMapEngine::newTilesEditMode,
           &TTileMapEngine::setNewTilesEditMode);
}

template <typename TMode>
void TTileEditModeKeys::toggle(TProject& project, TMode target, bool temporary, uint16_t shortcut, TMode offMode,
                               TMode (TTileMapEngine::*get)() const, void (TTileMapEngine::*set)(TMode))
{
    // A project without a tile-map engine has no mode to switch, and onModesChanged is not called.
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr)
        return;
    // The held key repeating must not switch the mode off again.
    if (temporary && FProcessor.isActive() && FProcessor.shortcut() == shortcut)
        return;
    engine->setUpdateMode(tmumModifyTiles);
    const TMode current = (engine->*get)();
    // A temporary item whose mode is already in force also lands here: the mode goes off and no
    // restore step is stored for the release.
    if (current == target) {
        (engine->*set)(offMode);
    } else {
        if (temporary) {
            // The project may be closed before the key comes up: found again by id.
            const int32_t projectId = project.integerId();
            // The mode to put back is the one read before the switch; it travels as an int inside
            // the QVariant and is cast back on restore.
            FProcessor.activate(
                shortcut,
                [this, projectId, set](const QVariant& previous) {
                    TProject* owner = FFindProject ? FFindProject(projectId) : nullptr;
                    TTileMapEngine* restored = owner != nullptr ? TTileMapEngine::of(*owner) : nullptr;
                    // Covers a missing look-up, a closed project and a project that no longer has
                    // an engine.
                    if (restored == nullptr)
                        return;
                    restored->setUpdateMode(tmumModifyTiles);
                    (restored->*set)(static_cast<TMode>(previous.toInt()));
                    if (onModesChanged)
                        onModesChanged(*owner);
                },
                false, QVariant(static_cast<int>(current)));
        }
        (engine->*set)(target);
    }
    if (onModesChanged)
        onModesChanged(project);
}

bool TTileEditModeKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A held key can produce auto-repeat releases; counting them would end the temporary mode
    // while the key is still down. The event is not consumed, so its receiver still gets it.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        keyReleased();
    return QObject::eventFilter(watched, event);
}
