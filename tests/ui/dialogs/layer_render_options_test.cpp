/*
 * Drives the layer effects dialog and its settings panels through their real controls and compares
 * the outcome with the effect stack of a layer. The fixture builds one small project per test,
 * inside a temporary folder; a test adds effects, opens the dialog or a single panel on them,
 * changes controls and reads the values back from the renderers. Edits reach the layer while the
 * dialog is open, so the dialog tests compare a snapshot of the stored effects before and after
 * closing. Choosers that would wait for a user are replaced by lambdas or answered from a
 * callback, which must be in place before the click that opens them.
 */
#include "ui/dialogs/dlg_layer_render_options.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/app_event_queue.h"
#include "core/settings_store.h"
#include "fileformats/file_accessor_manager.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/external_project_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/render_services.h"
#include "model/render/stroke_effect_renderer.h"
#include "platform/private_work_folder.h"
#include "projectio/project_manager.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/dlg_palette_management.h"
#include "ui/dialogs/effect_settings_panels.h"

namespace {

// The layer's effects as the project file stores them, sorted.
std::map<QString, QString> EffectsOf(const TProjectLayer& layer)
{
    // The stack is dereferenced unchecked, so the layer must already have one; SetUp asserts that
    // for the fixture's layer.
    TEffectOptionMap section;
    WriteLayerEffects(*TLayerEffectStack::of(layer), 1, section);
    // Comparing stored text instead of renderer pointers lets two snapshots be equal even if the
    // renderers were removed and created again in between.
    return {section.begin(), section.end()};
}

// Sets up the services that a project with history and layer effects relies on, and gives each
// test an 8 x 8 project with one frame. SetUp and TearDown change program-wide state, so whatever
// is installed in one has to be taken back in the other.
class LayerRenderOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        // The folder overrides come first, so that what follows already works inside the temporary
        // folder.
        SetCacheFolderOverride(FCache.path());
        // Closing a shown dialog stores its placement: never in the user's settings.
        TSettingsStore::setRootFolder(FCache.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // The history and effect stack factories have to be installed before the project is
        // created, because the project and its layers are built with them in place. The check on
        // the stack below would fail otherwise.
        TOperationHistory::installProjectHistoryFactory();
        InstallLayerEffectStacks();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(8, 8, 1));
        layer = project->layerStack()->activeLayer();
        layer->setTransparentColor(0);
        stack = TLayerEffectStack::of(*layer);
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        // The project goes first, while the factories, the event queue and the texts it may use
        // still exist. The private work folder is then removed before the cache folder override is
        // lifted.
        project.reset();
        SetLayerEffectStackFactory({});
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // Selects the effect type that the next add will use. An id that the combo does not hold gives
    // -1 from findData, which leaves the combo without a selection.
    void chooseType(TDlgLayerRenderOptions& dialog, const QString& id)
    {
        dialog.typeCombo()->setCurrentIndex(dialog.typeCombo()->findData(id));
    }

    std::unique_ptr<TProject> project;
    // Both raw pointers belong to the project and are dangling once it is reset.
    TProjectLayer* layer = nullptr;
    TLayerEffectStack* stack = nullptr;
    QTemporaryDir FCache;
};

} // namespace

// The limit is tested at both of its sides: with 0 to 9 effects the button is enabled before each
// click, with 10 it is off, and one removal down to 9 brings it back.
TEST_F(LayerRenderOptionsTest, AddIsOffAtTenEffectsAndOnAgainAfterARemoval)
{
    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    // The dialog is never shown here, so isVisible() would be false for each child. isVisibleTo()
    // tells whether the label would appear if the dialog were shown.
    EXPECT_TRUE(dialog.emptyLabel()->isVisibleTo(&dialog));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(dialog.addButton()->isEnabled()) << i;
        dialog.addButton()->click();
    }
    EXPECT_EQ(stack->getEffectRenderers().size(), 10u);
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.emptyLabel()->isVisibleTo(&dialog));
    // A click on a disabled button does nothing, so the slot is called directly to prove that it
    // keeps the limit by itself.
    dialog.addEffect();
    EXPECT_EQ(stack->getEffectRenderers().size(), 10u);
    // Removal works on the selected entry, so a row is chosen first.
    dialog.effectList()->setCurrentRow(3);
    dialog.removeButton()->click();
    EXPECT_EQ(stack->getEffectRenderers().size(), 9u);
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    dialog.reject();
}

// Mixes each kind of edit in one session: a changed value, a switched check box, an added, a moved
// and a removed effect. Rejecting has to take all of them back together.
TEST_F(LayerRenderOptionsTest, CancelRestoresTheLayerExactly)
{
    // The stack hands out the base type, and the id passed in decides which class was created, so
    // the cast is right only as long as both match.
    auto* kept = static_cast<TStrokeEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId,
                                                                              project.get(), layer));
    kept->setSize(5);
    // One effect is off and the other on, so a restore that loses the enabled state or gives both
    // the same one is noticed.
    kept->setEnabled(false);
    stack->addEffectRenderer(TLayerEffectStack::DropShadowEffectId, project.get(), layer)->setEnabled(true);
    const auto before = EffectsOf(*layer);

    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    // The first effect is selected on opening, so its stroke panel is the current one without any
    // click.
    auto* panel = dynamic_cast<TFrameStrokeEffectOptions*>(dialog.currentSettingsFrame());
    ASSERT_NE(panel, nullptr);
    panel->sizeSpinEdit()->setValue(20);
    EXPECT_EQ(panel->sizeTrackBar()->value(), 20);
    dialog.effectList()->item(0)->setCheckState(Qt::Checked);
    chooseType(dialog, TLayerEffectStack::IndexAddEffectId);
    dialog.addEffect();
    // The list was stroke, shadow, index-add; moving row 2 to row 0 makes it index-add, stroke,
    // shadow. Row 1 is then the stroke, so the effect that was edited above is also the one
    // removed, and cancelling has to bring it back with size 5 and switched off.
    dialog.moveEffect(2, 0);
    dialog.effectList()->setCurrentRow(1);
    dialog.removeSelectedEffect();
    // Guards the test itself: without a difference at this point, the comparison after reject()
    // would prove nothing.
    ASSERT_NE(EffectsOf(*layer), before);

    dialog.reject();
    EXPECT_EQ(EffectsOf(*layer), before);
}

// Runs the same edits once for each way of leaving the dialog without OK. Besides the effects, the
// unsaved mark and the number of history steps must be as before, since a cancelled session is no
// change to the project.
TEST_F(LayerRenderOptionsTest, CancelEscapeAndTheCloseButtonPutTheLayerBackAndLeaveTheMark)
{
    enum class TClose { CancelButton, Escape, CloseButton };
    stack->addEffectRenderer(TLayerEffectStack::DropShadowEffectId, project.get(), layer)->setEnabled(true);
    const auto before = EffectsOf(*layer);
    // Adding the effect above belongs to the preparation, so the mark is cleared and the steps are
    // counted only after it.
    project->setUnsavedChanges(false);
    const int32_t steps = TOperationHistory::of(*project)->getCount();
    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(how));
        TDlgLayerRenderOptions dialog;
        dialog.initialize(project.get(), layer);
        dialog.setModal(true);
        // The dialog really has to be shown: QDialog turns a close request into reject() only
        // while it is visible, and the key press needs a window to go to.
        dialog.show();
        chooseType(dialog, TLayerEffectStack::StrokeEffectId);
        dialog.addButton()->click();
        // Adding an effect also selects it, so the current panel is now that of the new stroke and
        // no longer that of the shadow.
        auto* panel = dynamic_cast<TFrameStrokeEffectOptions*>(dialog.currentSettingsFrame());
        ASSERT_NE(panel, nullptr);
        panel->sizeSpinEdit()->setValue(12);
        dialog.effectList()->item(0)->setCheckState(Qt::Unchecked);
        ASSERT_NE(EffectsOf(*layer), before);
        switch (how) {
        case TClose::CancelButton:
            // The button is found by its caption among all push buttons of the dialog.
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel"))
                    button->click();
            break;
        case TClose::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        case TClose::CloseButton: dialog.close(); break;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(EffectsOf(*layer), before);
        // The settings panel is released on closing, so nothing is left that points at renderers
        // the restore may have replaced. The local panel pointer must not be used from here on.
        EXPECT_EQ(dialog.currentSettingsFrame(), nullptr);
        EXPECT_FALSE(project->unsavedChanges());
        EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps);
    }
}

// Adding and moving change the layer at once but the history only on accept(), which turns the
// whole session into a single step. Undo and redo are compared against full snapshots, so the
// order of the effects counts too.
TEST_F(LayerRenderOptionsTest, OkRecordsOneStepThatUndoesAllChanges)
{
    stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId, project.get(), layer)->setEnabled(true);
    const auto before = EffectsOf(*layer);
    TOperationHistory& history = *TOperationHistory::of(*project);
    const int32_t count = history.getCount();

    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    chooseType(dialog, TLayerEffectStack::DropShadowEffectId);
    dialog.addEffect();
    // Dragging the last entry to the top makes it the first effect of the stack.
    dialog.moveEffect(1, 0);
    EXPECT_EQ(stack->getEffectRenderers().front()->getTypeIdentifier(), TLayerEffectStack::DropShadowEffectId);
    dialog.accept();
    const auto after = EffectsOf(*layer);
    ASSERT_NE(after, before);
    EXPECT_EQ(history.getCount(), count + 1);

    history.undo();
    EXPECT_EQ(EffectsOf(*layer), before);
    history.redo();
    EXPECT_EQ(EffectsOf(*layer), after);
}

// The panel shows the threshold in percent while the effect holds 0 to 255. The conversion drops
// the fraction: 50 percent is 127.5 and becomes 127, 1 percent is 2.55 and becomes 2, and 255
// reads back as 100.
TEST_F(LayerRenderOptionsTest, StrokeThresholdPercentMapsToAlphaLevels)
{
    // With an alpha plane in the project the threshold control is enabled, which is expected
    // below.
    ASSERT_TRUE(project->enableAlpha(true, 8));
    auto* stroke = static_cast<TStrokeEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId,
                                                                                project.get(), layer));
    stroke->setAlphaTreshold(255);
    TFrameStrokeEffectOptions panel;
    panel.initialize(stroke);
    EXPECT_EQ(panel.alphaSpinEdit()->value(), 100);
    EXPECT_TRUE(panel.alphaSpinEdit()->isEnabled());
    panel.alphaTrackBar()->setValue(50);
    EXPECT_EQ(stroke->alphaTreshold(), 127);
    EXPECT_EQ(panel.alphaSpinEdit()->value(), 50);
    // An edit only starts the timer, so the redraw follows later, while the effect already holds
    // the new value.
    EXPECT_TRUE(panel.updateTimer()->isActive());
    panel.alphaSpinEdit()->setValue(1);
    EXPECT_EQ(stroke->alphaTreshold(), 2);
}

// Goes through the real palette library dialog instead of a replaced chooser. The library has to
// open on the folder of the file in use with that file preselected, and its choice has to end up
// in the effect.
TEST_F(LayerRenderOptionsTest, IndexAddChoosesItsPaletteFileInThePaletteLibraryOnTheCurrentFilesFolder)
{
    CreateFileAccessorManager({});
    const QString folder = FCache.filePath(QStringLiteral("palettes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"first.pal", "second.pal"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A minimal palette in JASC text form: signature, version, the number of colours and then
        // one line for each of the two colours.
        file.write("JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n");
    }
    auto* effect = static_cast<TIndexAddEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::IndexAddEffectId,
                                                                                  project.get(), layer));
    effect->setPaletteFileName(QDir(folder).filePath(QStringLiteral("first.pal")));
    TFrameIndexAddEffectOptions panel;
    panel.initialize(effect);
    QString shownFolder;
    QString preselected;
    // The answer is registered before the click, because the click opens a modal dialog and
    // returns only after that is closed. The callback runs meanwhile, so it can safely fill the
    // locals it captured by reference.
    WhenModalOpen<TDlgPaletteManagement>([&](TDlgPaletteManagement& library) {
        shownFolder = library.folder();
        if (library.selectedEntry() != nullptr)
            preselected = QFileInfo(library.selectedEntry()->managedPalette()->fileName).fileName();
        for (TFramePaletteManagementEntry* entry : library.entries())
            if (entry->managedPalette()->fileName.endsWith(QStringLiteral("second.pal")))
                library.selectEntry(entry);
        library.OKBtn->click();
    });
    panel.chooseButton()->click();
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(preselected, QStringLiteral("first.pal"));
    EXPECT_EQ(effect->paletteFileName(), QDir(folder).filePath(QStringLiteral("second.pal")));
    EXPECT_TRUE(effect->usePaletteFile());
    FreeFileAccessorManager();
}

// Covers the link between the source combo, the "..." button and the effect, with a replaced
// chooser that counts how often it is asked.
TEST_F(LayerRenderOptionsTest, IndexAddPaletteFileFollowsTheCombo)
{
    auto* effect = static_cast<TIndexAddEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::IndexAddEffectId,
                                                                                  project.get(), layer));
    TFrameIndexAddEffectOptions panel;
    int asked = 0;
    QString answer;
    // The answer is captured by reference, so assigning it later changes what the next request
    // returns. As long as it is unset, the request counts as cancelled.
    panel.setPaletteChooser([&](const QString&) {
        ++asked;
        return answer;
    });
    panel.initialize(effect);
    EXPECT_FALSE(panel.groupingBox()->isEnabled());
    panel.addIndicesBox()->setChecked(true);
    EXPECT_TRUE(panel.groupingBox()->isEnabled());

    // "File:" without a file asks at once; cancelling keeps "File:" and no file.
    panel.paletteSourceCombo()->setCurrentIndex(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panel.paletteSourceCombo()->currentIndex(), 1);
    EXPECT_TRUE(effect->paletteFileName().isEmpty());

    // "..." with the own layer's palette chosen: the combo shows "File:" and the effect uses the file.
    panel.paletteSourceCombo()->setCurrentIndex(0);
    EXPECT_FALSE(effect->usePaletteFile());
    // The file does not exist, yet its name is kept and shown in the combo; the failure appears
    // only in the error label.
    answer = QStringLiteral("/nonexistent/palette.pal");
    panel.chooseButton()->click();
    EXPECT_EQ(panel.paletteSourceCombo()->currentIndex(), 1);
    EXPECT_TRUE(effect->usePaletteFile());
    EXPECT_EQ(effect->paletteFileName(), answer);
    EXPECT_TRUE(panel.paletteSourceCombo()->itemText(1).endsWith(QStringLiteral("palette.pal")));
    EXPECT_TRUE(panel.errorLabel()->isVisibleTo(&panel));
}

// Checks two panels in turn: each edit has to reach the renderer at once, and labels that depend
// on it have to follow.
TEST_F(LayerRenderOptionsTest, DropShadowAndLayerMaskPanelsWriteIntoTheirEffects)
{
    auto* shadow = static_cast<TDropShadowEffectRenderer*>(
        stack->addEffectRenderer(TLayerEffectStack::DropShadowEffectId, project.get(), layer));
    TFrameDropShadowEffectOptions shadowPanel;
    // Stands in for the colour dialog: the colour is handed back through the reference, and true
    // means that it was accepted.
    shadowPanel.setColorChooser([](uint32_t& color) {
        color = 0x123456;
        return true;
    });
    shadowPanel.initialize(shadow);
    shadowPanel.offsetXSpinEdit()->setValue(-7);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the comma
    // inside the braces. Only x was edited, so y must still be what the panel shows.
    EXPECT_EQ(shadow->displayOffset(), (TPoint{-7, shadowPanel.offsetYSpinEdit()->value()}));
    shadowPanel.colorSwatch()->click();
    EXPECT_EQ(shadow->color(), 0x123456u);
    EXPECT_EQ(shadowPanel.colorLabel()->text(), QStringLiteral("123456"));

    TProjectLayer* maskLayer = project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    maskLayer->setCaption(QStringLiteral("mask"));
    maskLayer->setTransparentColor(0);
    auto* mask = static_cast<TLayerMaskEffectRenderer*>(
        stack->addEffectRenderer(TLayerEffectStack::LayerMaskEffectId, project.get(), layer));
    TFrameLayerMaskEffectOptions maskPanel;
    maskPanel.initialize(mask);
    // Entry 0 stands for no mask layer and entry 1 for the new layer. The layer that carries the
    // effect is not offered, so two layers in the project still give two entries.
    EXPECT_EQ(maskPanel.maskLayerCombo()->count(), 2);
    EXPECT_TRUE(maskPanel.emptyMaskLabel()->isVisibleTo(&maskPanel));
    // The pixel gets index 4 while 0 is the transparent colour, so the mask is no longer empty.
    // The panel is to notice this when the layer is chosen in the next step.
    maskLayer->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(1, 1, 4);
    maskPanel.maskLayerCombo()->setCurrentIndex(1);
    EXPECT_EQ(mask->maskLayerId(), maskLayer->id());
    EXPECT_FALSE(maskPanel.emptyMaskLabel()->isVisibleTo(&maskPanel));
    maskPanel.maskLayerCombo()->setCurrentIndex(0);
    EXPECT_TRUE(mask->maskLayerId().isEmpty());
}

// The stroke stores a palette index, not a colour, so the swatch has to look the index up in the
// layer's own palette.
TEST_F(LayerRenderOptionsTest, StrokeSwatchPicksAnEntryOfTheLayersPalette)
{
    TFrame* colors = layer->framePlanes()->getFrame(fctIndexedColor, 1);
    TRGBTable8 palette{};
    // The entry lists red, green and blue in this order: 12, 34, 56 has to appear as #123456 on
    // the swatch, and entry 200 likewise as #fe0180.
    palette[9] = TRGBTableEntry{0x12, 0x34, 0x56, 0};
    palette[200] = TRGBTableEntry{0xFE, 0x01, 0x80, 0};
    colors->setPalette(palette, fpsOverrideBackup);
    auto* stroke = static_cast<TStrokeEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId,
                                                                                project.get(), layer));
    stroke->setColor(9);

    TFrameStrokeEffectOptions panel;
    std::optional<uint8_t> answer;
    TRGBTable8 offered{};
    uint8_t presetIndex = 0;
    // Records what the panel offers and then plays the user: without an answer it returns false
    // and leaves the index alone, which is a cancelled choice.
    panel.setPaletteIndexChooser([&](const TRGBTable8& table, const QPoint&, uint8_t& index) {
        offered = table;
        presetIndex = index;
        if (answer)
            index = *answer;
        return answer.has_value();
    });
    panel.initialize(stroke);
    EXPECT_EQ(panel.colorLabel()->text(), QStringLiteral("9"));
    EXPECT_TRUE(panel.colorSwatch()->styleSheet().contains(QStringLiteral("#123456")));

    // Cancelled: nothing changes.
    panel.colorSwatch()->click();
    EXPECT_EQ(offered, palette);
    EXPECT_EQ(presetIndex, 9);
    EXPECT_EQ(stroke->color(), 9);
    // Neither filling the panel nor a cancelled choice may start an update.
    EXPECT_FALSE(panel.updateTimer()->isActive());

    answer = 200;
    panel.colorSwatch()->click();
    EXPECT_EQ(stroke->color(), 200);
    EXPECT_EQ(panel.colorLabel()->text(), QStringLiteral("200"));
    EXPECT_TRUE(panel.colorSwatch()->styleSheet().contains(QStringLiteral("#fe0180")));
    EXPECT_TRUE(panel.updateTimer()->isActive());
}

// Follows one effect through the whole panel: a project that is not open, one without a saved file
// and one with it, then layer choice, offsets, frames and repetition. At the end a second panel
// has to show the same values without writing anything.
TEST_F(LayerRenderOptionsTest, ExternalProjectPanelChoosesProjectLayersAndOffsets)
{
    // The open projects and a regional format with a decimal comma, both for this test only.
    struct TScope
    {
        // The member regional is initialised before this body runs, so it holds the default locale
        // from before the change, and the destructor can put it back.
        TScope()
        {
            CreateProjectManager();
            SetOpenProjects(ProjectManager());
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        ~TScope()
        {
            QLocale::setDefault(regional);
            // The list of open projects is detached before the manager that it refers to is freed.
            // As scope is declared first in the test, this happens after the panels are gone.
            SetOpenProjects(nullptr);
            FreeProjectManager();
        }
        const QLocale regional;
    } scope;
    // One open project saved to a file, one never saved.
    const QString savedFile = FCache.filePath(QStringLiteral("other.tsr"));
    // Creates an empty file, so that the project has one on disk. The temporary QFile closes it at
    // the end of the statement.
    QFile(savedFile).open(QIODevice::WriteOnly);
    TProject* saved = ProjectManager()->addProject(std::make_unique<TProject>());
    saved->setFileName(savedFile);
    TProjectLayer* savedBottom = saved->layerStack()->layer(0);
    savedBottom->setCaption(QStringLiteral("bottom"));
    TProjectLayer* savedTop = saved->layerStack()->insertLayer(savedBottom, TProjectLayer::ltMultiFrame, false);
    savedTop->setCaption(QStringLiteral("top"));
    TProject* unsaved = ProjectManager()->addProject(std::make_unique<TProject>());
    unsaved->setFileName(QStringLiteral("sketch.tsr"));

    auto* effect = static_cast<TExternalProjectEffectRenderer*>(
        stack->addEffectRenderer(TLayerEffectStack::ExternalProjectEffectId, project.get(), layer));
    effect->setProjectFile(QStringLiteral("/gone/missing.tsr"));
    {
        TFrameExternalProjectEffectOptions panel;
        panel.initialize(effect);
        // The file that is not open is listed after the open projects and chosen.
        QComboBox* projects = panel.projectCombo();
        // Two open projects plus the missing file make three entries: 0 is the saved project, 1
        // the unsaved one and 2 the missing one.
        ASSERT_EQ(projects->count(), 3);
        EXPECT_EQ(projects->currentIndex(), 2);
        EXPECT_EQ(projects->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("/gone/missing.tsr"));
        EXPECT_TRUE(panel.notLoadedLabel()->isVisibleTo(&panel));
        EXPECT_EQ(panel.layerCombo()->count(), 0);

        projects->setCurrentIndex(1);
        EXPECT_EQ(effect->projectFile(), QStringLiteral("sketch.tsr"));
        EXPECT_EQ(effect->projectId(), unsaved->integerId());
        EXPECT_FALSE(panel.notLoadedLabel()->isVisibleTo(&panel));
        EXPECT_TRUE(panel.notSavedLabel()->isVisibleTo(&panel));

        projects->setCurrentIndex(0);
        EXPECT_EQ(effect->getExternalProject(), saved);
        EXPECT_FALSE(panel.notSavedLabel()->isVisibleTo(&panel));
        ASSERT_EQ(panel.layerCombo()->count(), 2);
        EXPECT_EQ(panel.layerCombo()->itemText(0), QStringLiteral("top"));
        EXPECT_EQ(effect->preselectedLayerId(), savedTop->id()) << "the layer choice is applied again";
        EXPECT_FALSE(panel.layerCombo()->isEnabled()) << "visible layers, not a defined one";

        // The entry is found by its value instead of its position. Only with this selection is the
        // layer combo usable, and entry 1 is the lower layer because the combo lists the top one
        // first.
        panel.layerSelectionCombo()->setCurrentIndex(
            panel.layerSelectionCombo()->findData(static_cast<int>(flsPredefined)));
        EXPECT_EQ(effect->layerSelection(), flsPredefined);
        EXPECT_TRUE(panel.layerCombo()->isEnabled());
        panel.layerCombo()->setCurrentIndex(1);
        EXPECT_EQ(effect->preselectedLayerId(), savedBottom->id());

        panel.offsetXSpinEdit()->setValue(-32000);
        panel.offsetYSpinEdit()->setValue(7);
        EXPECT_EQ(effect->displayOffset(), (TPoint{-32000, 7}));
        // Regional numbers; what is none counts as 0.
        panel.frameOffsetXEdit()->setText(QStringLiteral("1,5"));
        panel.frameOffsetYEdit()->setText(QStringLiteral("abc"));
        EXPECT_EQ(effect->frameMultipliedOffset().Fx, 1.5);
        EXPECT_EQ(effect->frameMultipliedOffset().Fy, 0.0);
        panel.frameModeCombo()->setCurrentIndex(1);
        panel.frameValueSpinEdit()->setValue(-3);
        EXPECT_EQ(effect->frameSelection(), epfsSingleFrame);
        EXPECT_EQ(effect->frameSelectionValue(), -3);
        panel.repeatYBox()->setChecked(true);
        EXPECT_FALSE(effect->repeatX());
        EXPECT_TRUE(effect->repeatY());
        EXPECT_TRUE(panel.updateTimer()->isActive());
    }

    // A new panel shows what the effect holds, and storing it back changes nothing.
    const auto stored = EffectsOf(*layer);
    auto panel = CreateEffectSettingsPanel(effect, nullptr);
    auto* external = dynamic_cast<TFrameExternalProjectEffectOptions*>(panel.get());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->projectCombo()->currentIndex(), 0);
    EXPECT_EQ(external->layerCombo()->currentText(), QStringLiteral("bottom"));
    EXPECT_EQ(external->frameOffsetXEdit()->text(), QStringLiteral("1,5"));
    EXPECT_EQ(external->frameModeCombo()->currentIndex(), 1);
    EXPECT_TRUE(external->repeatYBox()->isChecked());
    // Filling the controls must not count as editing, or merely opening a panel would start an
    // update and could alter the effect.
    EXPECT_FALSE(external->updateTimer()->isActive());
    EXPECT_EQ(EffectsOf(*layer), stored);

}

// The group boxes of the index-add panel and the drop shadow's opacity get
// pop-up sliders, which go with the panels.
TEST(EffectSettingsPanels, GroupAndOpacityBoxesHavePopupSlidersWhileThePanelsLive)
{
    InitializeTrackBarDecorators();
    {
        TFrameIndexAddEffectOptions indexAdd;
        const QList<QSpinBox*> groupBoxes = indexAdd.findChildren<QSpinBox*>();
        ASSERT_EQ(groupBoxes.size(), 2);
        for (QSpinBox* box : groupBoxes)
            EXPECT_NE(FindTrackBarDecorator(box), nullptr);

        auto shadow = std::make_unique<TFrameDropShadowEffectOptions>();
        QSpinBox* opacity = shadow->opacitySpinEdit();
        EXPECT_NE(FindTrackBarDecorator(opacity), nullptr);
        EXPECT_EQ(FindTrackBarDecorator(shadow->offsetXSpinEdit()), nullptr);
        shadow.reset();
        // The spin box was destroyed with its panel, so the pointer serves here only as a key for
        // the lookup, which must no longer find an entry.
        EXPECT_EQ(FindTrackBarDecorator(opacity), nullptr);
    }
    FinalizeTrackBarDecorators();
}
