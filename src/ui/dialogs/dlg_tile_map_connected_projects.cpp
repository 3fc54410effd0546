/*
 * Manages which tile map projects are connected to one another. Free functions find the compatible
 * open projects, check map sizes and create a project modelled on an existing one. One dialog asks
 * for a name and sizes and calls that creation; the other edits the connections and opens the
 * first for a new entry. The list dialog changes a working list of its own, filled from the engine
 * on show and redrawn by fillLists after each change. The engine gets this list in accept, whereas
 * a new project is created at once, before the list is accepted.
 */
#include "ui/dialogs/dlg_tile_map_connected_projects.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "ui/common/dialog_control_values.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"

namespace {

// Takes every project the manager holds, whether tile mapped or not. ConnectableProjects does the
// filtering, and fillLists also needs the full set to tell which entries are loaded. Without a
// manager the list is empty.
QList<TProject*> OpenTileMapCandidates()
{
    QList<TProject*> open;
    if (TProjectManager* manager = ProjectManager())
        for (int32_t i = 0; i < manager->getCount(); ++i)
            open << manager->getProject(i);
    return open;
}

// Gives null for a project whose tile mapping is off, so callers need a single null test to rule
// out projects that are not tile maps.
const TTileMapEngine* EngineOf(const TProject& project)
{
    return project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
}

// The counter lives as long as the program and is shared by all dialogs. It moves on with each
// show of the new project dialog, so cancelling one leaves a gap in the numbers.
int32_t NextUntitledNumber()
{
    static int32_t counter = 0;
    return ++counter;
}

} // namespace

// The result keeps the order of openProjects. A host without active tile mapping has nothing to
// compare with and yields an empty list.
QList<TProject*> ConnectableProjects(const TProject& host, const TConnectedMapProjects& list,
                                     const QList<TProject*>& openProjects)
{
    QList<TProject*> candidates;
    const TTileMapEngine* hostEngine = EngineOf(host);
    if (hostEngine == nullptr)
        return candidates;
    for (TProject* project : openProjects) {
        TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
        // Null entries end up here too, through the null engine, before project is dereferenced.
        // An index of 0 or more means the project is already connected.
        if (engine == nullptr || !project->isTileMappingEnabled() ||
            list.indexOf(project->uid(), project->fileName()) >= 0)
            continue;
        // Connected projects share one tile set, so tile size and alpha mode must be equal: a host
        // with 16 by 16 tiles turns down one with 16 by 8. A candidate whose own list already has
        // two or more entries is passed over as well.
        if (engine->tileWidth() != hostEngine->tileWidth() || engine->tileHeight() != hostEngine->tileHeight() ||
            project->isAlphaEnabled() != host.isAlphaEnabled() || engine->connectedMapProjects().count() >= 2)
            continue;
        candidates << project;
    }
    return candidates;
}

bool ConnectedMapSizeValid(int32_t tileWidth, int32_t tileHeight, int32_t mapWidth, int32_t mapHeight,
                           int32_t frameCount)
{
    // The products are formed in 64 bits because 32768 tiles of 65536 pixels make 2^31, one more
    // than int32_t holds. Zero or negative sizes pass these upper limits and are caught by the
    // last line of the condition.
    return int64_t{mapWidth} * tileWidth <= MaxConnectedMapSide && int64_t{mapHeight} * tileHeight <= MaxConnectedMapSide &&
           frameCount <= MaxConnectedMapFrames &&
           mapWidth > 0 && mapHeight > 0 && frameCount > 0;
}

// Turns a free title into a file name beside the base project: "../a/b" loses its slashes, then
// its leading dots, and becomes "ab.tsr".
QString ConnectedProjectFileName(const QString& baseFileName, const QString& title)
{
    QString name = title;
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    // This must follow the removal of the separators. In "/..x" the slash would otherwise shield
    // the dots, and "..x" would remain instead of "x".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.trimmed().isEmpty())
        name = GetText(QStringLiteral("STRING_CONST.UNTITLED"));
    // The test ignores case so that "Map.TSR" stays as it is and does not become "Map.TSR.tsr".
    if (!name.endsWith(QStringLiteral(".tsr"), Qt::CaseInsensitive))
        name += QStringLiteral(".tsr");
    // A base project without a file name has no folder to share, so the bare name is returned.
    const QString folder = baseFileName.isEmpty() ? QString() : QFileInfo(baseFileName).absolutePath();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// Returns null in two ways: silently when the base has no active tile mapping, there is no manager
// or the size is out of bounds, and with an error message when the creation itself fails.
TProject* CreateConnectedTileMapProject(TProject& baseProject, const QString& title, int32_t mapWidth,
                                        int32_t mapHeight, int32_t frameCount, const TProjectConfigurer& configure)
{
    const TTileMapEngine* baseEngine = EngineOf(baseProject);
    TProjectManager* manager = ProjectManager();
    if (baseEngine == nullptr || manager == nullptr ||
        !ConnectedMapSizeValid(baseEngine->tileWidth(), baseEngine->tileHeight(), mapWidth, mapHeight, frameCount))
        return nullptr;
    TProjectPreset preset;
    preset.projectType = ptTileMap;
    // The new project takes over the base's alpha mode, which ConnectableProjects demands of
    // connected projects. With alpha, the tile library's background colour is passed on; without
    // it, the base's transparent colour index.
    if (baseProject.isAlphaEnabled()) {
        preset.transparencyPresetMode = tpmAlpha;
        preset.backgroundPresetMode = bpmGivenIndex;
        preset.backgroundColorIndex = baseEngine->tileLibrary()->getBackgroundColor();
    } else {
        preset.transparencyPresetMode = tpmGivenIndex;
        preset.transparencyColorIndex = baseProject.transparentColorIndex();
    }
    preset.title = title;
    // Width and height count tiles, not pixels; ConnectedMapSizeValid multiplied these same
    // numbers by the tile size.
    preset.canvasWidth = mapWidth;
    preset.canvasHeight = mapHeight;
    preset.frameCount = frameCount;
    preset.tileWidth = baseEngine->tileWidth();
    preset.tileHeight = baseEngine->tileHeight();
    preset.tileMirrorX = baseEngine->isAllowMirrorX();
    preset.tileMirrorY = baseEngine->isAllowMirrorY();
    // Without a selected indexed colour plane in the base, the preset keeps its default palette.
    if (const TFrame* colors = baseProject.getSelectedFramePlane(fctIndexedColor))
        preset.paletteData = *colors->getRgbTablePtr();

    // A half-made project, also one that ran out of memory while it was
    // made, must not stay open behind the user's back.
    const TProjectSettings* settings = baseProject.projectSettings();
    // Missing settings skip the creation and end in the same error message below. A configure
    // function given by the caller takes the place of the manager's own, and its result goes back
    // to createNewProject.
    TProject* project = settings == nullptr ? nullptr : manager->createNewProject([&](TProject& made) {
        return configure ? configure(made, preset, *settings) : manager->configure(made, preset, *settings);
    });
    if (project == nullptr) {
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.000D")), mtError, {mbOK});
        return nullptr;
    }
    // The name has to be set before the project is returned, because addNewProject reads it for
    // the connection entry.
    project->setFileName(ConnectedProjectFileName(baseProject.fileName(), title));
    return project;
}

// --- New connected project ------------------------------------------------------------------------

TDlgCreateNewConnectedTileMapProject::TDlgCreateNewConnectedTileMapProject(QWidget* parent)
    : TBaseDialog(parent), FRangeHint(this)
{
    setObjectName(QStringLiteral("DlgCreateNewConnectedTileMapProject"));
    setWindowTitle(QStringLiteral("New connected Tile Map Project"));
    auto* layout = new QGridLayout(this);
    editProjectName = new QLineEdit(this);
    editProjectName->setObjectName(QStringLiteral("editProjectName"));
    editProjectName->setPlaceholderText(QStringLiteral("Project Name"));
    layout->addWidget(editProjectName, 0, 0, 1, 2);
    // Adds one captioned spin box row. The signal is connected after setRange and setValue because
    // updateOkButton reads all three boxes, and the later ones do not exist while the first is
    // being set up.
    auto spin = [&](int32_t row, const QString& caption, const char* name, int32_t maximum, int32_t value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(1, maximum);
        box->setValue(value);
        layout->addWidget(new QLabel(caption, this), row, 0);
        layout->addWidget(box, row, 1);
        connect(box, &QSpinBox::valueChanged, this, [this] { updateOkButton(); });
        return box;
    };
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(
        QStringLiteral("btnCancel"));
    // These maximums are only coarse outer limits. The real bound depends on the base's tile size
    // and is worked out in updateOkButton.
    spinEditMapWidth = spin(1, QStringLiteral("Map Width"), "spinEditMapWidth", 32768, 300);
    spinEditMapHeight = spin(2, QStringLiteral("Map Height"), "spinEditMapHeight", 32768, 300);
    spinEditFrameCount = spin(3, QStringLiteral("Maps/Frames"), "spinEditFrameCount", 9999, 1);
    layout->addWidget(FRangeHint.label(), 4, 0, 1, 2);
    layout->addWidget(buttons, 5, 0, 1, 2);
    // QDialog::accept is virtual, so this connection reaches the override below, which creates the
    // project.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// False without a base project that has active tile mapping. Both the OK button and accept rely on
// this one test.
bool TDlgCreateNewConnectedTileMapProject::valuesValid() const
{
    const TTileMapEngine* engine = baseProject != nullptr ? EngineOf(*baseProject) : nullptr;
    return engine != nullptr && ConnectedMapSizeValid(engine->tileWidth(), engine->tileHeight(),
                                                      spinEditMapWidth->value(), spinEditMapHeight->value(),
                                                      spinEditFrameCount->value());
}

void TDlgCreateNewConnectedTileMapProject::updateOkButton()
{
    // The map's sides in pixels are bounded, so the tile size sets the largest map.
    const TTileMapEngine* engine = baseProject != nullptr ? EngineOf(*baseProject) : nullptr;
    // Whole tiles only, so the division rounds down: a side limit of 1000 pixels would allow 62
    // tiles of 16 pixels, which is 992. std::max keeps a tile size of 0 from dividing by zero.
    // Without an engine the limit is 0, below the minimum of 1, so no value fits and OK stays off.
    const int32_t mostColumns = engine != nullptr ? MaxConnectedMapSide / std::max(1, engine->tileWidth()) : 0;
    const int32_t mostRows = engine != nullptr ? MaxConnectedMapSide / std::max(1, engine->tileHeight()) : 0;
    const bool inside =
        FRangeHint.check({{QStringLiteral("Map Width"), spinEditMapWidth->value(), 1, mostColumns},
                          {QStringLiteral("Map Height"), spinEditMapHeight->value(), 1, mostRows},
                          {QStringLiteral("Maps/Frames"), spinEditFrameCount->value(), 1, MaxConnectedMapFrames}});
    btnOk->setEnabled(inside && valuesValid());
}

void TDlgCreateNewConnectedTileMapProject::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // The stored values are loaded first so that the fresh name replaces any remembered one.
    // baseProject must be set before the dialog is shown, as the name is built from it.
    LoadDialogControlValues(this, nullptr, QString());
    // completeBaseName cuts only the last suffix, so "world.map.tsr" gives "world.map".
    const QString base = baseProject != nullptr ? QFileInfo(baseProject->fileName()).completeBaseName() : QString();
    editProjectName->setText(base + QStringLiteral(" - ") + GetText(QStringLiteral("STRING_CONST.UNTITLED")) +
                             u' ' + QString::number(NextUntitledNumber()));
    // Called explicitly because valueChanged stays silent when the loaded values equal the current
    // ones.
    updateOkButton();
}

void TDlgCreateNewConnectedTileMapProject::accept()
{
    // Returning without calling the base class keeps the dialog open.
    if (baseProject == nullptr || !valuesValid())
        return;
    newProject = CreateConnectedTileMapProject(*baseProject, editProjectName->text(), spinEditMapWidth->value(),
                                               spinEditMapHeight->value(), spinEditFrameCount->value(), configure);
    // On failure the dialog closes as cancelled, so an accepted result goes together with a valid
    // newProject.
    if (newProject != nullptr)
        TBaseDialog::accept();
    else
        TBaseDialog::reject();
}

// Accept and reject both end here, so the sizes are remembered after Cancel too.
void TDlgCreateNewConnectedTileMapProject::done(int result)
{
    StoreDialogControlValues(this, nullptr, QString());
    TBaseDialog::done(result);
}

// --- Connected projects ---------------------------------------------------------------------------

TDlgTileMapConnectedProjects::TDlgTileMapConnectedProjects(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTileMapConnectedProjects"));
    setWindowTitle(QStringLiteral("Connected Tile Map Projects"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral("Connected Projects share the same Settings and the Tile Set. This way you can create "
                       "different sized Tile Maps with a single Tile Set or use a separate Project as Object "
                       "Container to pick up Elements from.\nYou can only connect Projects that are compatible "
                       "(Tile Size, Transparency Mode...)."),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    ListBoxConnectedProjects = new QListWidget(this);
    ListBoxConnectedProjects->setObjectName(QStringLiteral("ListBoxConnectedProjects"));
    ListBoxConnectedProjects->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(ListBoxConnectedProjects, 1);
    auto* row = new QHBoxLayout;
    btnDeleteProject = new QPushButton(QStringLiteral("Remove"), this);
    btnDeleteProject->setObjectName(QStringLiteral("btnDeleteProject"));
    btnDeleteProject->setEnabled(false);
    ComboBoxProjectsToAdd = new QComboBox(this);
    ComboBoxProjectsToAdd->setObjectName(QStringLiteral("ComboBoxProjectsToAdd"));
    BtnAddProject = new QPushButton(QStringLiteral("Add"), this);
    BtnAddProject->setObjectName(QStringLiteral("BtnAddProject"));
    btnAddNewProject = new QPushButton(QStringLiteral("Add new Project..."), this);
    btnAddNewProject->setObjectName(QStringLiteral("btnAddNewProject"));
    // A push button in a dialog is auto-default and would take the Enter key while focused; with
    // that off, Enter stays with OK.
    for (QPushButton* button : {btnDeleteProject, BtnAddProject, btnAddNewProject})
        button->setAutoDefault(false);
    row->addWidget(btnDeleteProject);
    row->addWidget(ComboBoxProjectsToAdd, 1);
    row->addWidget(BtnAddProject);
    row->addWidget(btnAddNewProject);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // currentRowChanged reports -1 when no row is current, which turns the button off.
    connect(ListBoxConnectedProjects, &QListWidget::currentRowChanged, this,
            [this](int current) { btnDeleteProject->setEnabled(current >= 0); });
    connect(btnDeleteProject, &QPushButton::clicked, this, &TDlgTileMapConnectedProjects::removeProject);
    connect(BtnAddProject, &QPushButton::clicked, this, &TDlgTileMapConnectedProjects::addProject);
    connect(btnAddNewProject, &QPushButton::clicked, this, &TDlgTileMapConnectedProjects::addNewProject);
    // A drop reorders the working list the same way.
    connect(ListBoxConnectedProjects->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // The model reports the target row as counted before the moved row is taken out,
                // so a move down is one too high. Dragging row 0 below row 2 reports 3 and must
                // become 2; dragging row 2 to the top reports 0 and stays 0.
                FConnectedMapProjectSettings.move(start, row > start ? row - 1 : row);
                fillLists();
            });
}

void TDlgTileMapConnectedProjects::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr) {
        // The engine loads its connections before the working list is filled from them. Without an
        // engine the working list stays as it is, and accept will refuse to store it.
        engine->loadConnectedProjects();
        FConnectedMapProjectSettings.apply(engine->connectedMapProjects());
    }
    fillLists();
}

// Rebuilds both lists from the working list. It has to run after every change, because the other
// methods use the row numbers directly as positions in the working list and in FCandidates.
void TDlgTileMapConnectedProjects::fillLists()
{
    ListBoxConnectedProjects->clear();
    const QList<TProject*> open = OpenTileMapCandidates();
    // Room is left for the "not loaded" note.
    const QFontMetrics listMetrics(ListBoxConnectedProjects->font());
    const int listWidth = ListBoxConnectedProjects->width() - 32;
    for (const auto& entry : FConnectedMapProjectSettings.projects()) {
        bool loaded = false;
        // An entry counts as loaded by its id alone, so an open project saved under another name
        // is still recognised.
        for (const TProject* candidate : open)
            loaded = loaded || candidate->uid() == entry->projectId;
        QString line = ShortenPathToWidth(entry->projectFilename, listMetrics, listWidth);
        if (!loaded)
            line += QStringLiteral(" (") + GetText(QStringLiteral("STRING_CONST.tileMapping.projectNotLoaded")) +
                    QStringLiteral(")");
        ListBoxConnectedProjects->addItem(line);
    }
    ComboBoxProjectsToAdd->clear();
    // FCandidates runs parallel to the rows of the combo box; addProject turns the chosen row into
    // a project through it.
    FCandidates = project != nullptr ? ConnectableProjects(*project, FConnectedMapProjectSettings, open)
                                     : QList<TProject*>();
    // The drop-down may use a font of its own: its width is measured in the dialog's font.
    const QFont comboFont = ComboBoxProjectsToAdd->font();
    // pointSizeF is -1 for a font sized in pixels, in which case the ratio stays 1. Otherwise a
    // dialog font of 9 points and a combo font of 12 give 0.75, so a box 200 pixels wide shortens
    // its paths to 150.
    const double fontRatio = comboFont.pointSizeF() > 0 && font().pointSizeF() > 0
                                 ? font().pointSizeF() / comboFont.pointSizeF()
                                 : 1.0;
    const int comboWidth = static_cast<int>(ComboBoxProjectsToAdd->width() * fontRatio);
    const QFontMetrics comboMetrics(comboFont);
    for (const TProject* candidate : FCandidates)
        ComboBoxProjectsToAdd->addItem(ShortenPathToWidth(candidate->fileName(), comboMetrics, comboWidth));
    ComboBoxProjectsToAdd->setEnabled(!FCandidates.isEmpty());
    BtnAddProject->setEnabled(!FCandidates.isEmpty());
    // Clearing the list dropped the current row, so the button has to be set anew.
    btnDeleteProject->setEnabled(ListBoxConnectedProjects->currentRow() >= 0);
}

void TDlgTileMapConnectedProjects::addProject()
{
    const int32_t chosen = ComboBoxProjectsToAdd->currentIndex();
    // An empty combo box has the index -1, which must not reach the list access below.
    if (chosen < 0 || chosen >= FCandidates.size())
        return;
    TProject* candidate = FCandidates[chosen];
    const TTileMapEngine* engine = TTileMapEngine::of(*candidate);
    // Asks first when the candidate holds more than one tile. With one tile or none the condition
    // stops early and no question appears.
    if (engine != nullptr && engine->tileLibrary()->getTileCount() > 1 &&
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.confirm.addConnectedProjectThatHasTiles")),
                       mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Only the working list grows here; the engine learns of it in accept.
    FConnectedMapProjectSettings.add(candidate->uid(), candidate->fileName());
    fillLists();
}

void TDlgTileMapConnectedProjects::addNewProject()
{
    TDlgCreateNewConnectedTileMapProject dialog(this);
    // The dialog needs the base project before exec, since its showEvent builds the name and
    // checks the sizes from it.
    dialog.baseProject = project;
    if (dialog.exec() != QDialog::Accepted || dialog.newProject == nullptr)
        return;
    // No compatibility test is needed, as the new project was set up from this one's tile size and
    // alpha mode.
    FConnectedMapProjectSettings.add(dialog.newProject->uid(), dialog.newProject->fileName());
    fillLists();
}

void TDlgTileMapConnectedProjects::removeProject()
{
    const int32_t chosen = ListBoxConnectedProjects->currentRow();
    // The range test comes before the cast to size_t below, which would turn -1 into a huge index.
    if (chosen < 0 || chosen >= FConnectedMapProjectSettings.count())
        return;
    // A project must stay in its own list of connections. It is recognised by its id, not by its
    // file name.
    if (project != nullptr && FConnectedMapProjectSettings.projects()[size_t(chosen)]->projectId == project->uid()) {
        ExecuteMessage(
            GetText(QStringLiteral("STRING_CONST.tileMapping.error.cantRemoveCurrentProjectFromConnectedOnes")),
            mtError, {mbOK});
        return;
    }
    FConnectedMapProjectSettings.remove(chosen);
    fillLists();
}

void TDlgTileMapConnectedProjects::accept()
{
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    // With no engine to take the list, OK ends as a cancel, so the caller does not see a success
    // that stored nothing.
    if (engine == nullptr) {
        TBaseDialog::reject();
        return;
    }
    engine->removeOrphanConnectedProjects();
    if (!engine->isAllConnectedProjectsLoaded(false)) {
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded")), mtError,
                       {mbOK});
        // The dialog stays open with the working list untouched, so the user can load the projects
        // and press OK again.
        return;
    }
    engine->setConnectedProjects(FConnectedMapProjectSettings, true);
    // The connections belong to the project's data, so the change marks it as needing a save.
    project->setUnsavedChanges(true);
    TBaseDialog::accept();
}
