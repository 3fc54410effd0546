// The layers window: where dragged rows land, the info line and warnings,
// the opacity edit and its single undo step (also when the window moves on
// to another project or a layer goes away), the blend-mode list, and rows
// dragged with the mouse.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "support/layer_tree_fixture.h"
#include "ui/common/visual_resources.h"
#include "ui/panels/dlg_layers.h"
#include "ui/panels/frame_layer_list.h"
#include "ui/panels/layer_list_rules.h"
#include "ui/panels/layer_opacity_edit.h"

namespace {

// The y values in the drop tests are pixels from the top of a row of this height, so the ones near
// a boundary must be chosen anew when the row height changes.
constexpr int H = TFrameLayerListEntry::RowHeight;

// Covers the free functions and the opacity edit on a bare project. No window is built here, so a
// failure points at the rules themselves rather than at the widgets that call them.
class LayersWindowTest : public LayerTreeFixture
{
};

// --- Drop places ---------------------------------------------------------------------------

TEST_F(LayersWindowTest, DropPlacesFollowTheRowHalvesGroupsAndTheLastLayer)
{
    // From the top: T, group Z holding M, M being the stack's last layer.
    TProject& project = makeProject();
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* t = stack.layer(0);
    TProjectLayer* z = stack.insertLayer(t, TProjectLayer::ltGroup, false);
    TProjectLayer* m = stack.insertLayer(z, TProjectLayer::ltMultiFrame, true);
    stack.moveTo(t, 0);
    // The indices and parent ids expected below hold only for this order and nesting, so the test
    // stops here if the stack came out differently.
    ASSERT_EQ(stack.layers(), (TProjectLayerList{t, z, m}));
    ASSERT_EQ(m->parentId(), z->id());

    // A place is the index at which the layer is inserted plus the id of its new parent, where an
    // empty id means the top level. The indicator holds a flag that is true for a line above the
    // row, and the nesting depth at which the line is drawn.
    struct TCase
    {
        const char* what;
        TProjectLayer* target;
        int y;
        bool groupOpened;
        TLayerDropPlace place;
        TLayerDropIndicator indicator;
    };
    // For M, at index 2, the edge lies between 24 and 25. Both heights give index 3, but at 24 the
    // parent is Z with depth 1, and at 25 the parent is empty with depth 0. So only the parent and
    // the depth tell "last in the group" from "after the group".
    const TCase cases[] = {
        {"first layer, upper half: top of the list", t, 10, true, {0, QString()}, {true, 0}},
        {"first layer, lower half: below it", t, 20, true, {1, QString()}, {false, 0}},
        {"group, upper half: above it", z, 13, true, {1, QString()}, {true, 0}},
        {"group, lower half: first member", z, 22, true, {2, z->id()}, {false, 1}},
        {"open group with members, last pixels: still into it", z, 23, true, {2, z->id()}, {false, 1}},
        {"closed group at the end, last pixels: end, top level", z, 23, false, {3, QString()}, {false, 0}},
        {"last layer at 24: below it in its group", m, 24, true, {3, z->id()}, {false, 1}},
        {"last layer at 25: end, top level", m, 25, true, {3, QString()}, {false, 0}},
    };
    for (const TCase& c : cases) {
        // Set for each case because z keeps the state of the case before. At y 23 on Z this flag
        // alone decides between index 2 inside the group and index 3 at the top level.
        z->setOpened(c.groupOpened);
        EXPECT_EQ(LayerDropPlace(*c.target, c.y, H), c.place) << c.what;
        EXPECT_EQ(LayerDropIndicator(*c.target, c.y, H), c.indicator) << c.what;
    }
}

TEST_F(LayersWindowTest, ADropIsOneStepAndAltDropsCopiesKeepingTheOriginals)
{
    TProject& project = makeTree();
    TProjectLayerStack& stack = *project.layerStack();
    ASSERT_EQ(order(project), QStringLiteral("EGCDBA"));

    select(project, {a});
    // The y of 5 lies in the upper half of the top row, so the place is index 0 at the top level.
    // The last argument chooses between moving (false) and copying (true).
    DropSelectedLayers(project, *e, 5, H, false);
    EXPECT_EQ(order(project), QStringLiteral("AEGCDB"));
    // A single undo must bring back the whole former order, which shows that the drop was recorded
    // as one step.
    historyOf(project).undo();
    EXPECT_EQ(order(project), QStringLiteral("EGCDBA"));

    // Copies of E to the end; E stays on top.
    select(project, {e});
    // The last row is hit below its 24/25 edge, so the copy goes to the end at the top level and
    // six layers become seven.
    DropSelectedLayers(project, *a, 26, H, true);
    ASSERT_EQ(stack.count(), 7);
    EXPECT_EQ(order(project), QStringLiteral("EGCDBAE'"));
    // Index 6 is the last of the seven. Comparing pointers makes sure that the layer there is a
    // new object and not the original moved down.
    EXPECT_NE(stack.layer(6), e);
    historyOf(project).undo();
    EXPECT_EQ(order(project), QStringLiteral("EGCDBA"));
}

// --- Info line and warnings ------------------------------------------------------------------

TEST_F(LayersWindowTest, InfoLineNamesOpacityBlendModeAndImageLayer)
{
    TProject& project = makeTree();
    struct TCase
    {
        TProjectLayer* layer;
        int opacity;
        const char* blendMode;
        const char* expected;
    };
    // The first case has all the parts: the opacity, the mode's display name and, after a dash,
    // the image kind. An opacity of 100 and an empty mode are left out, and the dash goes when
    // nothing stands before it. The name shown can differ from the stored id, as "brighten" reads
    // "Lighten".
    const TCase cases[] = {
        {c, 50, "multiply", "50% Multiply - Static Image"},
        {b, 100, "brighten", "Lighten"},
        {c, 100, "", "Static Image"},
        {b, 30, "", "30%"},
        {b, 100, "", ""},
    };
    for (const TCase& t : cases) {
        // Both values are written on every pass, so a layer used by several cases carries nothing
        // over from an earlier one.
        t.layer->opacity = t.opacity;
        t.layer->setBlendModeId(QString::fromLatin1(t.blendMode));
        EXPECT_EQ(LayerAdditionalInfo(*t.layer), QString::fromLatin1(t.expected));
    }
    (void)project;
}

TEST_F(LayersWindowTest, WarningNamesTheFirstOpaqueLayerButNeverTheBottomOne)
{
    TProject& project = makeTree();
    // Starts as true so that the false checked below can only have been written by the call.
    bool notLoaded = true;
    EXPECT_TRUE(LayerWarnings(project, notLoaded).isEmpty());
    EXPECT_FALSE(notLoaded);

    // A transparent colour of -1 means that the layer has none and hides what lies under it. That
    // does no harm at the bottom, where nothing lies under it.
    a->setTransparentColor(-1);
    EXPECT_TRUE(LayerWarnings(project, notLoaded).isEmpty()) << "the bottom layer covers nothing";

    // Two layers are now opaque above the bottom one. D stands above B in the stack, so the search
    // from the top has to name D and stop there.
    b->setTransparentColor(-1);
    d->setTransparentColor(-1);
    const QString text = LayerWarnings(project, notLoaded);
    EXPECT_TRUE(text.contains(QStringLiteral("\"D\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\"B\"")));

    // A hidden layer covers nothing, so the search passes over D and reaches B.
    d->setVisible(false);
    EXPECT_TRUE(LayerWarnings(project, notLoaded).contains(QStringLiteral("\"B\"")));

    // D is still hidden and now becomes the active layer. That warning has to come before the one
    // about the opaque layer, hence the check on the start of the text.
    project.layerStack()->setActiveLayer(d, false);
    EXPECT_TRUE(LayerWarnings(project, notLoaded).startsWith(QStringLiteral("The active Frame")));
}

// --- Opacity edit ------------------------------------------------------------------------------

TEST_F(LayersWindowTest, OpacityIsClampedAndSeveralChangesAreOneStep)
{
    TProject& project = makeTree();
    select(project, {b, e});
    // The two selected layers start from different values, 100 and 70, so an undo that wrote one
    // common value to both would be noticed.
    e->opacity = 70;
    const int32_t before = historyOf(project).getCount();
    TLayerOpacityEdit edit;
    // save() has to follow the change to 70, because the values it notes are the ones that undo
    // returns to.
    edit.save(project);
    // apply() returns the value it really used, so a caller can show the clamped number: 150
    // becomes 100 and -5 becomes 0.
    EXPECT_EQ(edit.apply(project, 150), 100);
    EXPECT_EQ(edit.apply(project, -5), 0);
    EXPECT_EQ(edit.apply(project, 40), 40);
    EXPECT_EQ(b->opacity, 40);
    EXPECT_EQ(e->opacity, 40);
    EXPECT_EQ(historyOf(project).getCount(), before) << "no step while the edit is open";
    // Closes the edit and writes the step that spans all three apply() calls.
    edit.record();
    EXPECT_FALSE(edit.isOpen());
    EXPECT_EQ(historyOf(project).getCount(), before + 1);
    historyOf(project).undo();
    EXPECT_EQ(b->opacity, 100);
    EXPECT_EQ(e->opacity, 70);
    // Redo goes straight to the last value, 40; the 100 and 0 in between are not kept.
    historyOf(project).redo();
    EXPECT_EQ(b->opacity, 40);
    EXPECT_EQ(e->opacity, 40);
}

TEST_F(LayersWindowTest, AnOpenEditSkipsALayerDeletedMeanwhile)
{
    TProject& project = makeTree();
    select(project, {b, e});
    TLayerOpacityEdit edit;
    edit.save(project);
    edit.apply(project, 20);
    // The layer goes away after its old opacity was saved, so record() meets an entry whose layer
    // has left the stack. It has to drop that entry and still record the change to b.
    project.layerStack()->removeLayer(e);
    edit.record();
    // record() ran last, so its step is the one taken back here. Only b is read afterwards.
    historyOf(project).undo();
    EXPECT_EQ(b->opacity, 100);
}

// --- The window ----------------------------------------------------------------------------------

class LayersWindowWidgetTest : public LayerTreeFixture
{
protected:
    // The base fixture goes first because the window is built on what it sets up. The fixed size
    // keeps the row geometry and the scroll range independent of the window's default size.
    void SetUp() override
    {
        LayerTreeFixture::SetUp();
        window = std::make_unique<TDlgLayers>(nullptr);
        window->resize(320, 400);
    }
    // Runs in the reverse order of SetUp(), so the window, which may still show a project, is gone
    // before the base fixture clears up.
    void TearDown() override
    {
        window.reset();
        LayerTreeFixture::TearDown();
    }

    // Looks the row up afresh on each call, so a test gets the current one after a reload or
    // rebuild. The tests use the result unchecked, so the layer has to be in the loaded project.
    TFrameLayerListEntry* row(const TProjectLayer* layer) const { return window->layerList()->findEntry(layer); }

    // Held by pointer so that a test can put another window in its place, as the glyph test does.
    std::unique_ptr<TDlgLayers> window;
};

TEST_F(LayersWindowWidgetTest, TypedOpacityIsClampedAndAProjectSwitchRecordsTheOpenEdit)
{
    TProject& first = makeTree();
    TProject& second = makeProject();
    window->show();
    window->loadDataFromProject(&first, true);
    // Both counts are taken after loading, so that only steps caused by typing and by the switch
    // are measured.
    const int32_t firstSteps = historyOf(first).getCount();
    const int32_t secondSteps = historyOf(second).getCount();

    window->spinEditOpacity->setFocus();
    // Selecting the text first makes the typed digits replace the old number instead of being
    // added to it.
    window->spinEditOpacity->selectAll();
    QTest::keyClicks(window->spinEditOpacity, QStringLiteral("150"));
    EXPECT_EQ(b->opacity, 100);
    window->spinEditOpacity->selectAll();
    QTest::keyClicks(window->spinEditOpacity, QStringLiteral("40"));
    EXPECT_EQ(b->opacity, 40);
    // The row's info line has to follow the typing at once, while the edit is still open and
    // unrecorded.
    EXPECT_EQ(row(b)->labelAdditionalInfo->text(), QStringLiteral("40%"));

    // Before the timer records the edit, the window moves to another project.
    window->loadDataFromProject(&second, true);
    // The step belongs to the project that was edited, not to the one now shown. Typing 150 and
    // then 40 counts as one step, and the second project gains none.
    EXPECT_EQ(historyOf(first).getCount(), firstSteps + 1);
    EXPECT_EQ(historyOf(second).getCount(), secondSteps);
    EXPECT_EQ(second.layerStack()->layer(0)->opacity, 100);
    // The undo works on a project that the window no longer shows, and leads back to the value
    // from before the first key.
    historyOf(first).undo();
    EXPECT_EQ(b->opacity, 100);
}

TEST_F(LayersWindowWidgetTest, TheBackgroundPageMadeLaterShowsTheDefaultsOrTheProjectsBackground)
{
    window->show();
    QWidget* page = window->tabSheetBackgroundSettings;
    // Chosen before any project: the page comes up with its defaults, shown at once.
    window->pageControl->setCurrentWidget(page);
    // The page's controls are looked up by object name, and only after the page was chosen, since
    // they need not exist before that. Renaming them in the page breaks these lookups.
    auto* pattern = page->findChild<QAbstractButton*>(QStringLiteral("RadioButtonBackgroundPattern"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->isChecked());
    // isVisible() is true only when the parents are shown as well, which is why the window is
    // shown at the start of the test.
    EXPECT_TRUE(pattern->isVisible());

    // A second window loads a project before its page is ever chosen.
    TProject& project = makeProject();
    project.layerStack()->backGroundMode = lbmColor;
    // Three different bytes, so that a label with red and blue exchanged would read 34AB12 and
    // fail.
    project.layerStack()->backgroundColor = 0x12AB34;
    TDlgLayers other(nullptr);
    other.loadDataFromProject(&project, true);
    // This window is neither shown nor switched to the page, yet the controls have to be found and
    // hold the project's values. For that reason the checks read their state and text, not their
    // visibility.
    QWidget* otherPage = other.tabSheetBackgroundSettings;
    auto* color = otherPage->findChild<QAbstractButton*>(QStringLiteral("RadioButtonBackgroundColor"));
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->isChecked());
    EXPECT_EQ(otherPage->findChild<QLabel*>(QStringLiteral("labelBackgroundColor"))->text(), QStringLiteral("12AB34"));
}

TEST_F(LayersWindowWidgetTest, NormalClearsTheSelectedLayersWithFramesButNotGroups)
{
    TProject& project = makeTree();
    window->show();
    window->loadDataFromProject(&project, true);
    // All three get the same mode, but c is left out of the selection below. It shows that layers
    // outside the selection keep their mode, while g shows the same for a selected group.
    for (TProjectLayer* layer : {b, c, g})
        layer->setBlendModeId(QStringLiteral("multiply"));
    select(project, {b, g});
    QComboBox& modes = *window->comboBoxBlendMode;
    // The steps below address the entries by index, 0 for Normal and 1 for a separator, so the
    // make-up of the list is pinned first.
    ASSERT_EQ(modes.count(), 1 + 25 + 6);

    // A separator changes nothing.
    ASSERT_FALSE(modes.itemData(1).isValid());
    // Emitting the signal runs the window's handler as a choice by the user would, without opening
    // the list.
    modes.activated(1);
    EXPECT_EQ(b->blendModeId(), QStringLiteral("multiply"));

    // Counted after the separator was tried, so the one step expected below belongs to Normal
    // alone.
    const int32_t steps = historyOf(project).getCount();
    modes.activated(0);
    EXPECT_TRUE(b->blendModeId().isEmpty());
    EXPECT_EQ(g->blendModeId(), QStringLiteral("multiply"));
    EXPECT_EQ(c->blendModeId(), QStringLiteral("multiply"));
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    historyOf(project).undo();
    EXPECT_EQ(b->blendModeId(), QStringLiteral("multiply"));
}

TEST_F(LayersWindowWidgetTest, RowsAreDraggedPastSevenPixelsAndTheScrollPositionSurvivesARebuild)
{
    TProject& project = makeTree();
    window->show();
    window->loadDataFromProject(&project, true);
    TFrameLayerList& list = *window->layerList();
    ASSERT_EQ(list.entries().size(), 6u);
    // Lets the layout place the rows; the drag below maps points between two of them and needs
    // their final positions.
    QApplication::processEvents();

    // The edge-scrolling pace ticks only while a drag lasts: an idle window wakes nobody.
    const auto* scrollPace = list.findChild<QTimer*>(QStringLiteral("dragScrollTimer"));
    ASSERT_NE(scrollPace, nullptr);
    EXPECT_FALSE(scrollPace->isActive());

    // A press on A's row and 7 pixels of movement: no drag yet.
    TFrameLayerListEntry* source = row(a);
    const QPoint start(60, 10);
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
    // Seven pixels is the largest movement that still counts as a click, so a shaky hand does not
    // reorder the layers.
    QTest::mouseMove(source, start + QPoint(0, -7));
    EXPECT_FALSE(list.isDragging());
    // Onto the upper half of E's row, the top one.
    const QPoint onTop = source->mapFromGlobal(row(e)->mapToGlobal(QPoint(60, 5)));
    // The move is sent to the pressed row, as a mouse grab would do. The point over E's row is
    // therefore given in A's coordinates, where its y is negative.
    QTest::mouseMove(source, onTop);
    EXPECT_TRUE(list.isDragging());
    EXPECT_TRUE(list.dropIndicator()->isVisible());
    EXPECT_TRUE(scrollPace->isActive());
    // The drop at y 5 of the top row follows the same rule as a direct call of
    // DropSelectedLayers() there, and gives the same order.
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, onTop);
    EXPECT_FALSE(list.isDragging());
    EXPECT_FALSE(scrollPace->isActive());
    EXPECT_EQ(order(project), QStringLiteral("AEGCDB"));
    EXPECT_EQ(list.entries().front(), source) << "the row follows its layer";

    // Many layers in a short window: the scroll position stays through a rebuild.
    for (int i = 0; i < 20; ++i)
        project.layerStack()->insertLayer(a, TProjectLayer::ltMultiFrame, false);
    // 26 rows in a window 200 pixels high do not fit, so there is something to scroll.
    window->resize(320, 200);
    list.redrawList();
    // The scroll range grows only when the layout has run; before that, a position of 100 could be
    // cut down.
    QApplication::processEvents();
    list.setScrollPosition(100);
    ASSERT_EQ(list.scrollPosition(), 100);
    list.redrawList();
    EXPECT_EQ(list.scrollPosition(), 100);
    // All rows are in use after a rebuild, so none is left waiting in the cache.
    EXPECT_EQ(list.cachedEntryCount(), 0);
    // Without a project no layer needs a row, and all 26 (the 6 of the tree and the 20 added) go
    // to the cache.
    window->loadDataFromProject(nullptr, false);
    EXPECT_EQ(list.cachedEntryCount(), 26) << "rows are kept for reuse";
}

TEST_F(LayersWindowWidgetTest, AltOnTheEyeTwiceRestoresTheOthersAndThePlainTwinTogglesTheLayer)
{
    TProject& project = makeTree();
    window->show();
    window->loadDataFromProject(&project, true);
    QApplication::processEvents();
    // Writes one digit per layer from the top, 1 for a layer whose own flag is on. In the order
    // EGCDBA, "010100" means that G and D are on.
    const auto visibility = [&project] {
        QString text;
        for (const TProjectLayer* layer : project.layerStack()->layers())
            text += layer->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    };
    ASSERT_EQ(visibility(), QStringLiteral("111111"));

    // The group has to stay on with D, since a member of a hidden group would not be seen.
    QTest::mouseClick(row(d)->btnToggleVisibility, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(visibility(), QStringLiteral("010100")) << "D alone with its group";
    // The second Alt click on the same eye brings back the flags that the first one changed.
    QTest::mouseClick(row(d)->btnToggleVisibility, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(visibility(), QStringLiteral("111111"));

    // With the group hidden its members show the twin; a plain click on it
    // switches the member's own flag.
    QTest::mouseClick(row(g)->btnToggleVisibility, Qt::LeftButton);
    ASSERT_FALSE(g->isVisible());
    ASSERT_TRUE(row(c)->btnToggleVisibilityInactive->isVisible());
    // Only the member's own flag may change; the group that hides it stays off.
    QTest::mouseClick(row(c)->btnToggleVisibilityInactive, Qt::LeftButton);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(g->isVisible());
}

// With the icon strips, every toggle of a row is a glyph whose "on" look
// differs plainly from its "off" look (a shut eye and an open one, an open
// padlock and a closed one), and the buttons keep their hints.
TEST_F(LayersWindowWidgetTest, RowTogglesShowTheirStateAsGlyphs)
{
    // The glyphs come from these resources, so they have to exist before the window is built. The
    // window from SetUp() came too early and is replaced.
    const TDlgVisualResources resources(QCoreApplication::applicationDirPath(), 1.0, false);
    window = std::make_unique<TDlgLayers>(nullptr);
    window->resize(320, 400);
    TProject& project = makeTree();
    window->show();
    window->loadDataFromProject(&project, true);
    QApplication::processEvents();
    TFrameLayerListEntry& entry = *row(b);

    struct TCase
    {
        QToolButton* button;
        const char* hint;
    };
    // A null hint skips the tooltip check. The others are compared by their beginning only, so a
    // tooltip may go on after the text given here.
    const TCase cases[] = {
        {entry.btnToggleVisibility, "Alt: toggle solo Visibility."},
        {entry.btnToggleVisibilityInactive, "Alt: toggle solo Visibility."},
        {entry.btnGroup, nullptr},
        {entry.btnLock, "Lock to prevent Modification with Canvas Tools"},
        {entry.btnLockInactive, "Lock to prevent Modification with Canvas Tools"},
        {entry.btnEffects, "Enable/Disable Layer Effects. Right Click for Settings."},
        {entry.btnLightTable, "Enable Light Table for this Layer"},
        {entry.btnGlobalPalette, "If enabled then a single Color Palette is used for all Frames of this Layer."},
    };
    for (const TCase& c : cases) {
        const QString name = c.button->objectName();
        ASSERT_FALSE(c.button->icon().isNull()) << name.toStdString();
        if (c.hint != nullptr) {
            EXPECT_TRUE(c.button->toolTip().startsWith(QString::fromLatin1(c.hint))) << name.toStdString();
        }
        const QSize size = c.button->iconSize();
        // Both pictures are taken in the Normal mode, so a disabled button does not change the
        // result; only the on and off states are compared.
        const QImage off = c.button->icon().pixmap(size, QIcon::Normal, QIcon::Off).toImage();
        const QImage on = c.button->icon().pixmap(size, QIcon::Normal, QIcon::On).toImage();
        // The loop below reads both images within the bounds of the first, so their sizes have to
        // agree.
        ASSERT_EQ(off.size(), on.size()) << name.toStdString();
        int differing = 0;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x)
                differing += off.pixel(x, y) != on.pixel(x, y) ? 1 : 0;
        // More than a fifth of the pixels has to differ. A glyph of 16 by 16 has 256 pixels, and
        // 256 / 5 gives 51, so at least 52 are needed.
        EXPECT_GT(differing, off.width() * off.height() / 5) << name.toStdString() << " looks alike on and off";
    }
    // resources ends with this function, before TearDown() runs, so the window that uses its
    // glyphs has to go first.
    window.reset();
}

} // namespace
