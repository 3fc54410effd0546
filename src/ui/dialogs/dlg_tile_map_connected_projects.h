#pragma once

// The dialogs of projects that share one tile set: the list of a host's
// connected projects (add open compatible ones, create a new one, remove,
// reorder) and the creation of a new connected tile-map project.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "model/tilemap/connected_map_projects.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/range_hint.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TProject;
class TProjectPreset;
class TProjectSettings;

// The open projects that may join the list: tile maps of the host's tile
// size and alpha state, not listed yet, connected to fewer than two projects.
QList<TProject*> ConnectableProjects(const TProject& host, const TConnectedMapProjects& list,
                                     const QList<TProject*>& openProjects);
// A new connected map fits: at most 32000 pixels each way, below 10000 frames.
inline constexpr int32_t MaxConnectedMapSide = 32000;
inline constexpr int32_t MaxConnectedMapFrames = 9999;
bool ConnectedMapSizeValid(int32_t tileWidth, int32_t tileHeight, int32_t mapWidth, int32_t mapHeight,
                           int32_t frameCount);
// The file of a new connected project: the base project's folder and the
// title made safe as a file name ("/", "\" and leading dots dropped), ".tsr".
QString ConnectedProjectFileName(const QString& baseFileName, const QString& title);

// Applies the preset to a project the manager just made; false when memory ran short.
using TProjectConfigurer = std::function<bool(TProject&, TProjectPreset&, const TProjectSettings&)>;

// Makes a tile-map project matching the base project. On failure the half-made
// project is closed, "Not enough Memory available!" is shown, none is returned.
TProject* CreateConnectedTileMapProject(TProject& baseProject, const QString& title, int32_t mapWidth,
                                        int32_t mapHeight, int32_t frameCount, const TProjectConfigurer& configure);

class TDlgCreateNewConnectedTileMapProject : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgCreateNewConnectedTileMapProject(QWidget* parent = nullptr);

    TProject* baseProject = nullptr;
    TProject* newProject = nullptr;
    // The manager's configure unless replaced (tests).
    TProjectConfigurer configure;

    QLineEdit* editProjectName = nullptr;
    QSpinBox* spinEditMapWidth = nullptr;
    QSpinBox* spinEditMapHeight = nullptr;
    QSpinBox* spinEditFrameCount = nullptr;
    QPushButton* btnOk = nullptr;

    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool valuesValid() const;
    void updateOkButton();

    TRangeHint FRangeHint;
};

class TDlgTileMapConnectedProjects : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTileMapConnectedProjects(QWidget* parent = nullptr);

    TProject* project = nullptr;

    QListWidget* ListBoxConnectedProjects = nullptr;
    QPushButton* btnDeleteProject = nullptr;
    QComboBox* ComboBoxProjectsToAdd = nullptr;
    QPushButton* BtnAddProject = nullptr;
    QPushButton* btnAddNewProject = nullptr;

    const TConnectedMapProjects& workingList() const { return FConnectedMapProjectSettings; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillLists();
    void addProject();
    void addNewProject();
    void removeProject();

    TConnectedMapProjects FConnectedMapProjectSettings;
    QList<TProject*> FCandidates;
};
