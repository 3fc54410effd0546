/*
 * Lets the user choose how a project's tile set is exported: as one image, as a file per tile, or
 * through a project that shares the map. initialize() loads the settings from the project's tile
 * map engine and getSettings() returns an edited copy. The panel writes nothing back to the
 * engine; that is left to the caller.
 */
#include "ui/dialogs/frame_export_tile_library_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>

#include "model/project/project.h"
#include "model/tilemap/connected_map_projects.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The widest tile set image the writers accept.
constexpr int MaxTileSetImageWidth = 32000;
// Also the column limit until initialize() derives one from the tile width.
constexpr int DefaultTilesPerLine = 256;

} // namespace

TFrameExportTileLibrarySettings::TFrameExportTileLibrarySettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameExportTileLibrarySettings"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    ComboBoxTileLibraryImageType = new QComboBox(this);
    ComboBoxTileLibraryImageType->setObjectName(QStringLiteral("ComboBoxTileLibraryImageType"));
    // The order must match the it... constants, which are compared with the combo's index. Sharing
    // projects follow from itFirstSharingProject on.
    ComboBoxTileLibraryImageType->addItems(
        {QStringLiteral("Default Tile Set"), QStringLiteral("Single Image File per Tile")});
    spinEditMaxTilesPerLine = NamedSpinEdit(this, "spinEditMaxTilesPerLine", 1, DefaultTilesPerLine,
                                            DefaultTilesPerLine);
    checkBoxAutoSaveOnProjectSave =
        NamedCheckBox(this, "checkBoxAutoSaveOnProjectSave", QStringLiteral("Save when Project is saved"));
    form->addRow(QStringLiteral("Tile Set Image"), ComboBoxTileLibraryImageType);
    form->addRow(QStringLiteral("Tile Columns:"), spinEditMaxTilesPerLine);
    form->addRow(checkBoxAutoSaveOnProjectSave);
    connect(ComboBoxTileLibraryImageType, &QComboBox::currentIndexChanged, this,
            [this] { updateTileColumnsEnabled(); });
}

void TFrameExportTileLibrarySettings::initialize(TProject* project)
{
    FProject = project;
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr)
        return;
    // Drops the projects added by an earlier call, which would otherwise be listed twice.
    while (ComboBoxTileLibraryImageType->count() > itFirstSharingProject)
        ComboBoxTileLibraryImageType->removeItem(itFirstSharingProject);
    const QList<TProject*> sharingProjects = engine->connectedMapProjects().getProjects();
    // Projects are offered only when at least two are connected. The uid is kept as item data, so
    // getSettings() does not depend on the label.
    if (sharingProjects.size() > 1)
        for (const TProject* member : sharingProjects)
            ComboBoxTileLibraryImageType->addItem(member->getFilenameShortLabel(fnlmAll), member->uid());

    // Limits the columns so that the image stays within the maximum width: tiles 16 wide allow
    // 2000, tiles 64 wide 500. The inner max() avoids a division by zero, the outer one keeps at
    // least one column. This must precede setValue() below, which would clip to the old maximum.
    spinEditMaxTilesPerLine->setMaximum(std::max(1, MaxTileSetImageWidth / std::max(1, engine->tileWidth())));
    FInitialExportSettings = engine->exportSettings();

    int item = itDefaultTileSet;
    // One file per tile takes precedence over a stored project. If that project is no longer
    // listed, findData() returns -1 and max() falls back to the default tile set.
    if (FInitialExportSettings.oneImageFilePerTile)
        item = itFilePerTile;
    else if (!FInitialExportSettings.tileLibraryProjectUid.isEmpty())
        item = std::max(int(itDefaultTileSet),
                        ComboBoxTileLibraryImageType->findData(FInitialExportSettings.tileLibraryProjectUid));
    ComboBoxTileLibraryImageType->setCurrentIndex(item);
    // Called directly because setCurrentIndex() emits nothing when the index stays the same.
    updateTileColumnsEnabled();
    spinEditMaxTilesPerLine->setValue(FInitialExportSettings.limitTilesPerLineInLibrary);
    checkBoxAutoSaveOnProjectSave->setChecked(FInitialExportSettings.autoSaveTileLibraryOnProjectSave);
}

// Starts from the loaded settings, so that values without a control here are passed through
// unchanged. The two fixed entries clear the project uid.
TExportSettings TFrameExportTileLibrarySettings::getSettings() const
{
    TExportSettings settings = FInitialExportSettings;
    const int item = ComboBoxTileLibraryImageType->currentIndex();
    settings.limitTilesPerLineInLibrary = spinEditMaxTilesPerLine->value();
    settings.oneImageFilePerTile = item == itFilePerTile;
    settings.tileLibraryProjectUid =
        item >= itFirstSharingProject ? ComboBoxTileLibraryImageType->itemData(item).toString() : QString();
    settings.autoSaveTileLibraryOnProjectSave = checkBoxAutoSaveOnProjectSave->isChecked();
    return settings;
}

// The disabled field keeps its number, and getSettings() still returns it.
void TFrameExportTileLibrarySettings::updateTileColumnsEnabled()
{
    spinEditMaxTilesPerLine->setEnabled(ComboBoxTileLibraryImageType->currentIndex() == itDefaultTileSet);
}
