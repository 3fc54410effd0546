#include "ui/dialogs/dlg_tile_map_connected_projects.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>

#include "projectio/project_manager.h"
#include "support/tile_map_test_support.h"
#include "ui/common/dialog_presenters.h"

namespace {

class ConnectedTileMapProjectsTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        CreateProjectManager();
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
    engineOf(busy).connectedMapProjects().add(QStringLiteral("a"), QStringLiteral("/work/a.tsr"));
    engineOf(busy).connectedMapProjects().add(QStringLiteral("b"), QStringLiteral("/work/b.tsr"));
    auto plain = std::make_unique<TProject>();
    plain->setSize(32, 32, 1);

    TConnectedMapProjects list;
    list.add(host.uid(), host.fileName());
    const QList<TProject*> open{&host, &fits, &smallTiles, &withAlpha, &busy, plain.get()};
    EXPECT_EQ(ConnectableProjects(host, list, open), (QList<TProject*>{&fits}));
    list.add(fits.uid(), fits.fileName());
    EXPECT_TRUE(ConnectableProjects(host, list, open).isEmpty());
}

TEST_F(ConnectedTileMapProjectsTest, MapSizesUpTo32000PixelsAndTitlesMadeSafeAsFileNames)
{
    EXPECT_TRUE(ConnectedMapSizeValid(16, 16, 2000, 2000, 1));
    EXPECT_FALSE(ConnectedMapSizeValid(16, 16, 2001, 10, 1));
    EXPECT_FALSE(ConnectedMapSizeValid(16, 16, 10, 2001, 1));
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
    const int32_t before = projects.getCount();
    TProject* made = CreateConnectedTileMapProject(base, QStringLiteral("Level"), 20, 10, 1,
                                                   [](TProject&, TProjectPreset&, const TProjectSettings&) {
                                                       return false;
                                                   });
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(projects.getCount(), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], GetText(QStringLiteral("STRING_CONST.000D")));

    // The dialog keeps OK off while the map is too large.
    TDlgCreateNewConnectedTileMapProject dialog;
    dialog.baseProject = &base;
    dialog.show();
    dialog.spinEditMapWidth->setValue(2000);
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.spinEditMapWidth->setValue(2001);
    EXPECT_FALSE(dialog.btnOk->isEnabled());
}

} // namespace
