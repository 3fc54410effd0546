/*
 * Checks how projects sharing a tile map are connected: which open projects qualify, which sizes
 * and titles a new one may have, and what the dialogs do with the result. The fixture adds a
 * project manager to the tile map base and collects messages in a list, so a test can count what
 * the user would have been told. Projects from makeProject belong to the fixture and not to the
 * manager, so the manager's count covers only what a test creates or moves there. Creating a
 * project is tested mostly through its failures, after which the manager must hold exactly what it
 * held before.
 */
#include "ui/dialogs/dlg_tile_map_connected_projects.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "projectio/project_manager.h"
#include "support/frame_test_support.h"
#include "support/tile_map_test_support.h"
#include "ui/common/dialog_presenters.h"

namespace {

class ConnectedTileMapProjectsTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        // The base comes up first and goes down last, so the manager lives entirely within the
        // services of the base.
        TileMapTestBase::SetUp();
        CreateProjectManager();
        // The presenter answers yes at once, so no message waits for a user. It holds a pointer to
        // the fixture and therefore has to be removed in TearDown.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages.push_back(text);
            return int32_t(mrYes);
        });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        FreeProjectManager();
        TileMapTestBase::TearDown();
    }
    std::vector<QString> messages;
};

TEST_F(ConnectedTileMapProjectsTest, OnlyCompatibleProjectsNotYetConnectedAreOffered)
{
    TProject& host = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/host.tsr"));
    TProject& fits = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/fits.tsr"));
    TProject& smallTiles = makeProject(32, 32, 1, 8, 8, QStringLiteral("/work/small.tsr"));
    TProject& withAlpha = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/alpha.tsr"));
    ASSERT_TRUE(withAlpha.enableAlpha(true, 8));
    TProject& busy = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/busy.tsr"));
    // This project matches the host in size and tiles and is left out only because it already has
    // connections of its own.
    engineOf(busy).connectedMapProjects().add(QStringLiteral("a"), QStringLiteral("/work/a.tsr"));
    engineOf(busy).connectedMapProjects().add(QStringLiteral("b"), QStringLiteral("/work/b.tsr"));
    // Made without the tile map helper, this project shows that an equal pixel size is not enough
    // to be offered.
    auto plain = std::make_unique<TProject>();
    plain->setSize(32, 32, 1);

    TConnectedMapProjects list;
    // The host is in its own list, and it is also among the open projects below, so it must not be
    // offered to itself.
    list.add(host.uid(), host.fileName());
    const QList<TProject*> open{&host, &fits, &smallTiles, &withAlpha, &busy, plain.get()};
    EXPECT_EQ(ConnectableProjects(host, list, open), (QList<TProject*>{&fits}));
    // Once the only match is in the list, nothing is left to offer.
    list.add(fits.uid(), fits.fileName());
    EXPECT_TRUE(ConnectableProjects(host, list, open).isEmpty());
}

TEST_F(ConnectedTileMapProjectsTest, MapSizesUpTo32000PixelsAndTitlesMadeSafeAsFileNames)
{
    // The limit counts pixels, not tiles: 2000 tiles of 16 pixels are exactly 32000 and still
    // allowed, while 2001 make 32016.
    EXPECT_TRUE(ConnectedMapSizeValid(16, 16, 2000, 2000, 1));
    EXPECT_FALSE(ConnectedMapSizeValid(16, 16, 2001, 10, 1));
    EXPECT_FALSE(ConnectedMapSizeValid(16, 16, 10, 2001, 1));
    // The frame count has its own limit, with 9999 as the last value allowed.
    EXPECT_TRUE(ConnectedMapSizeValid(16, 16, 10, 10, 9999));
    EXPECT_FALSE(ConnectedMapSizeValid(16, 16, 10, 10, 10000));

    const struct
    {
        const char* title;
        const char* expected;
    } cases[] = {{"Level 2", "/work/maps/Level 2.tsr"},
                 {"../../etc/passwd", "/work/maps/etcpasswd.tsr"},
                 {"a\\b/c", "/work/maps/abc.tsr"},
                 {"...hidden", "/work/maps/hidden.tsr"}};
    for (const auto& c : cases)
        EXPECT_EQ(ConnectedProjectFileName(QStringLiteral("/work/maps/base.tsr"), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.expected))
            << c.title;
}

TEST_F(ConnectedTileMapProjectsTest, AFailedConfigurationClosesTheNewProjectAndReturnsNone)
{
    TProject& base = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/base.tsr"));
    TProjectManager& projects = *ProjectManager();
    // The base belongs to the fixture and is not part of this count.
    const int32_t before = projects.getCount();
    // The last argument configures the new project. Returning false stands for a failure at a
    // point where the project already exists and has to be closed again.
    TProject* made = CreateConnectedTileMapProject(base, QStringLiteral("Level"), 20, 10, 1,
                                                   [](TProject&, TProjectPreset&, const TProjectSettings&) {
                                                       return false;
                                                   });
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(projects.getCount(), before);
    // One failure must give one message, not one from each level it passes through.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], GetText(QStringLiteral("STRING_CONST.000D")));

    // The dialog keeps OK off while the map is too large.
    TDlgCreateNewConnectedTileMapProject dialog;
    dialog.baseProject = &base;
    dialog.show();
    dialog.spinEditMapWidth->setValue(2000);
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    // The spin box itself accepts 2001, so the dialog has to check the size and react by switching
    // OK off and showing the hint.
    dialog.spinEditMapWidth->setValue(2001);
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("labelRangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isHidden());
    // The hint's upper bound is worked out from the tile size: 32000 / 16 = 2000.
    EXPECT_EQ(hint->text(), QStringLiteral("Map Width allowed: 1 to 2000"));
}

TEST_F(ConnectedTileMapProjectsTest, MemoryRunningOutAnywhereInTheNewProjectReportsItAndLeavesTheListAsItWas)
{
    TProject& base = makeProject(32, 32, 1, 16, 16, QStringLiteral("/work/base.tsr"));
    TProjectManager& projects = *ProjectManager();
    // A project that is already open shows whether the clean-up removes only the new one.
    TProject* open = projects.createNewProject();
    // Memory runs out at every pixel block the new project asks for, one
    // after the other, until the creation gets through.
    bool created = false;
    // Each pass lets one more allocation succeed than the one before, so the failure moves through
    // the whole creation. The cap of 200 ends the loop if creation never succeeds, and the check
    // after the loop then fails.
    for (int32_t successes = 0; successes < 200 && !created; ++successes) {
        SCOPED_TRACE(successes);
        messages.clear();
        TDlgCreateNewConnectedTileMapProject dialog;
        dialog.baseProject = &base;
        dialog.show();
        dialog.spinEditMapWidth->setValue(3);
        dialog.spinEditMapHeight->setValue(2);
        dialog.spinEditFrameCount->setValue(2);
        {
            // The block keeps the failure limited to the click: it ends before the checks, which
            // may need memory themselves.
            TAllocationFailure failure(successes);
            dialog.btnOk->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        if (dialog.result() == QDialog::Accepted) {
            created = true;
            ASSERT_NE(dialog.newProject, nullptr);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(projects.getCount(), 2);
            // The spin box counts tiles, so 3 tiles of 16 pixels make a width of 48.
            EXPECT_EQ(dialog.newProject->getWidth(), 3 * 16);
            EXPECT_EQ(dialog.newProject->getFrameCount(), 2);
            break;
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(messages, std::vector<QString>{GetText(QStringLiteral("STRING_CONST.000D"))});
        EXPECT_EQ(dialog.newProject, nullptr);
        // A stop is needed here if the count is wrong, because the next line reads entry 0.
        ASSERT_EQ(projects.getCount(), 1);
        EXPECT_EQ(projects.getProject(0), open);
    }
    EXPECT_TRUE(created);
}

TEST_F(ConnectedTileMapProjectsTest, ListAndCandidatesShowPathsShortenedToTheirWidth)
{
    // Projects open in the manager as well as for the tile engine.
    const auto openInManager = [this](TProject& project) -> TProject& {
        // Here projects is the fixture's own list; in the two tests before, a local reference to
        // the manager has that name.
        for (auto it = projects.begin(); it != projects.end(); ++it)
            if (it->get() == &project) {
                // Ownership moves out before the empty entry is erased. Erasing ends the use of
                // the iterator, so the function returns without going on with the loop.
                std::unique_ptr<TProject> owned = std::move(*it);
                projects.erase(it);
                return *ProjectManager()->addProject(std::move(owned));
            }
        ADD_FAILURE() << "not made here";
        return project;
    };
    const QString folder = QStringLiteral("/work/maps/a-rather-long-folder/with-more-folders/and-then-some/");
    TProject& host = openInManager(makeProject(32, 32, 1, 16, 16, folder + QStringLiteral("host.tsr")));
    TProject& partner = openInManager(makeProject(32, 32, 1, 16, 16, folder + QStringLiteral("partner.tsr")));
    openInManager(makeProject(32, 32, 1, 16, 16, folder + QStringLiteral("candidate.tsr")));
    engineOf(host).connectedMapProjects().add(host.uid(), host.fileName());
    engineOf(host).connectedMapProjects().add(partner.uid(), partner.fileName());

    TDlgTileMapConnectedProjects dialog;
    dialog.project = &host;
    // The widths are fixed before the dialog is shown, so the paths are shortened to known limits
    // and do not depend on the layout.
    dialog.ListBoxConnectedProjects->setFixedWidth(240);
    dialog.ComboBoxProjectsToAdd->setFixedWidth(200);
    dialog.show();

    const QFontMetrics listMetrics(dialog.ListBoxConnectedProjects->font());
    ASSERT_EQ(dialog.ListBoxConnectedProjects->count(), 2);
    const QString line = dialog.ListBoxConnectedProjects->item(1)->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("/work/"))) << line.toStdString();
    // The cut is made in the middle of the path: its beginning and the file name stay readable,
    // and the dots replace the folders between.
    EXPECT_TRUE(line.endsWith(QStringLiteral(".../partner.tsr"))) << line.toStdString();
    // The text has to leave 32 pixels of the box width free.
    EXPECT_LE(listMetrics.horizontalAdvance(line), 240 - 32) << line.toStdString();

    // Host and partner are connected already, so of the three open projects only the candidate is
    // offered.
    ASSERT_EQ(dialog.ComboBoxProjectsToAdd->count(), 1);
    const QString offered = dialog.ComboBoxProjectsToAdd->itemText(0);
    EXPECT_TRUE(offered.endsWith(QStringLiteral(".../candidate.tsr"))) << offered.toStdString();
    EXPECT_LE(QFontMetrics(dialog.ComboBoxProjectsToAdd->font()).horizontalAdvance(offered), 200);

    // "Add" still takes the full file name.
    dialog.BtnAddProject->click();
    // Two entries were there before the click, and the new one is appended at the end.
    ASSERT_EQ(dialog.workingList().count(), 3);
    EXPECT_EQ(dialog.workingList().projects().back()->projectFilename, folder + QStringLiteral("candidate.tsr"));
}

} // namespace
