/*
 * Drives the palette window through real mouse, key and action events on a small two-colour
 * picture and checks the palette, the pixels and the undo history afterwards. The fixture builds
 * the project and the window over temporary folders, and its helpers turn an entry's index into a
 * mouse position on the grid. Questions sent over the event bus are answered by a handler from a
 * queue, and file dialogs by presenters that a test installs and removes. Edits are shown at once
 * but recorded later, so many tests compare the number of history steps before and after. The
 * order of setup and teardown matters, since window, project and history depend on global state.
 */
#include "ui/panels/floating_palette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <map>
#include <string>
#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "ui/common/dialog_presenters.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "platform/private_work_folder.h"
#include "support/fake_ui_services.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/dlg_single_color_edit.h"

namespace {

const TRGBTableEntry Red{255, 0, 0, 0};
const TRGBTableEntry Blue{0, 0, 255, 0};
// The palette window's width as the first start arranges it on a 1,024 x 768 screen.
constexpr int ArrangedWidthAt1024x768 = 192;

// An 8 x 4 picture, left half entry 1 (red), right half entry 2 (blue);
// entry 9 red as well. The window is shown with an empty settings store.
class FloatingPaletteTest : public ::testing::Test
{
protected:
    // Global services and the history factory come first, then the project with its picture, and
    // the window last, which reads the current project.
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // Cache and settings both go below the temporary folder, so a run neither reads nor
        // changes what the user has stored.
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        // No language file can be found there, so the captions the tests compare with do not
        // depend on an installed translation.
        InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
        InitializeAppEventQueue();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // Claims message popups alone; the cast in the process callback relies on this filter.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            auto& popup = static_cast<TMessagePopupEvent&>(event);
            // The text is recorded before the answer is given, so a test can check which questions
            // came and in what order.
            popups.push_back(popup.text());
            popup.setMsgDlgResult(popupAnswers.isEmpty() ? mrYes : popupAnswers.takeFirst());
        };
        AppEventQueue()->addHandler(std::move(handler));
        // Installed before the project is made, because steps() and the undo tests need the
        // project to have an operation history.
        TOperationHistory::installProjectHistoryFactory();
        SharedGlobalUIValues = &shared;

        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(8, 4, 1));
        TFrame& picture = frame();
        TRGBTable8 table{};
        table[1] = Red;
        table[2] = Blue;
        // A second red entry lets a test tell "the same colour" from "the same entry".
        table[9] = Red;
        picture.setPalette(table, fpsOverrideBackup);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                picture.setPixel(x, y, x < 4 ? 1 : 2);
        // Taken once the palette and the pixels are complete, so that the backup matches the
        // picture the tests start from.
        project->backupActiveFrameData();
        CurrentProject = project.get();

        window = std::make_unique<TDlgFloatingPalette>(nullptr);
        // Sixteen columns of 20 pixels and 4 to spare, 324 in all; several tests come back to this
        // width.
        window->resize(16 * 20 + 4, 600);
        window->show();
        window->loadDataFromProject();
    }

    void TearDown() override
    {
        // The window goes before the project it shows, and CurrentProject is cleared before the
        // project is deleted, so neither is left pointing at a dead object.
        window.reset();
        CurrentProject = nullptr;
        project.reset();
        SharedGlobalUIValues = nullptr;
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        // Done while the cache override still points at this test's folder.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // Looked up anew at each call, so the tests do not hold on to a frame across an undo or a
    // reload.
    TFrame& frame() const
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1);
    }
    TRGBTableEntry entry(int32_t index) const { return (*frame().getRgbTablePtr())[static_cast<size_t>(index)]; }
    // The colour seen in the top row at x: the pixel's index looked up in the palette. It stays
    // the same when an entry moves and its pixels are renumbered with it. At the start, x = 0 is
    // red and x = 7 blue.
    TRGBTableEntry shownAt(int32_t x) const { return entry(frame().getPixel(x, 0)); }
    int32_t steps() const { return TOperationHistory::of(*project)->getCount(); }

    // The middle of the entry's slot in the paint box's coordinates, taken from the grid itself,
    // so that it follows the window's size.
    QPoint centreOf(int32_t index) const
    {
        const TRect slot = window->grid().getColorSlotRect(index);
        return QPoint((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
    }
    // The button is the one that caused the event and held those that are down after it. A move
    // therefore passes no button, and a release passes nothing held.
    void mouse(QEvent::Type type, int32_t index, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = centreOf(index);
        QMouseEvent event(type, at, window->paintBox()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(window->paintBox(), &event);
    }
    void click(int32_t index, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, index, button, button, modifiers);
        mouse(QEvent::MouseButtonRelease, index, button, Qt::NoButton, modifiers);
    }
    // Presses on one entry, visits the others in turn and releases over the last one visited; with
    // an empty list it releases where it pressed.
    void drag(int32_t from, std::initializer_list<int32_t> over, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, from, button, button);
        int32_t last = from;
        for (int32_t index : over) {
            mouse(QEvent::MouseMove, index, Qt::NoButton, button);
            last = index;
        }
        mouse(QEvent::MouseButtonRelease, last, button, Qt::NoButton);
    }
    void showPage(int32_t page)
    {
        // The edit area has to be opened first: its pages do not exist before that, and opening it
        // picks a page of its own.
        window->areaSwitch()->setCurrentIndex(1);
        window->pages()->setCurrentIndex(page);
    }
    // The name must be that of an existing button, as the result of the search is used unchecked.
    void pressButton(const char* name) { window->findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); }

    // Declared first and so destroyed last, after the objects that may still have files in it.
    QTemporaryDir FFolder;
    TSharedGlobalUIValues shared;
    std::unique_ptr<TProject> project;
    std::unique_ptr<TDlgFloatingPalette> window;
    QStringList popups;
    // The answers to the next questions on the bus; Yes once they are used up.
    QList<int32_t> popupAnswers;
};

TEST_F(FloatingPaletteTest, StartsWithTheDefaultsWhenNothingIsStored)
{
    EXPECT_FALSE(window->editAreaShown());
    // Comes before the button lookups: a new window has no tab widget yet, and the buttons
    // searched for next sit on its pages.
    ASSERT_NE(window->pages(), nullptr);
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("btnRangeSelectionCE"))->isChecked());
    EXPECT_TRUE(window->findAction(QStringLiteral("actionMoveOnDrag"))->isChecked());
    const std::pair<const char*, bool> options[] = {{"miSwitchAutoColorEditActivation", false},
                                                    {"miAutoApplyColorMovementsToPixels", true},
                                                    {"miAutoSelectFirstColor", true},
                                                    {"miAutoCommitMovement", true}};
    for (const auto& [name, ticked] : options)
        EXPECT_EQ(window->optionsMenu()->findChild<QAction*>(QString::fromLatin1(name))->isChecked(), ticked) << name;
    EXPECT_EQ(window->getPreferredHeight(249), 250);
    // Asks for less than the window allows; the client area must not shrink below 48 pixels.
    window->resize(40, 300);
    EXPECT_GE(window->getClientWidth(), 48);
}

// "Remap", the web colour and both area tabs show whole at every width the
// arrangement gives the window: side by side when there is room, the tabs on
// a row of their own when narrow. The title keeps the window's name.
TEST_F(FloatingPaletteTest, TheRowUnderTheGridAndTheNameStayWholeWhenNarrow)
{
    // The three controls share one parent, so their geometries can be compared with each other and
    // with that parent's rectangle.
    QPushButton* remap = window->remapButton();
    QLineEdit* web = window->webColorEdit();
    QTabBar* tabs = window->areaSwitch();
    web->setText(QStringLiteral("FFFFFF"));
    // The widths are taken from the window itself, because they depend on the font. In the last
    // case the expected title does too: the long one is due only if it fits in that width.
    const struct
    {
        int width;
        bool oneRow;
        QString title;
    } cases[] = {{window->minimumWindowWidth(), false, QStringLiteral("Color Palette")},
                 {16 * 20 + 4, true, QStringLiteral("Color Palette - Select")},
                 // Just wide enough for one row: the field at its narrowest.
                 {window->lowerOptionsWidth(true) + 2 * TToolingForm::BorderWidth, true,
                  window->widthForCaption(QStringLiteral("Color Palette - Select"))
                          <= window->lowerOptionsWidth(true) + 2 * TToolingForm::BorderWidth
                      ? QStringLiteral("Color Palette - Select")
                      : QStringLiteral("Color Palette")}};
    // If the minimum width had room for one row, the first case would expect two rows where none
    // are needed.
    EXPECT_LT(window->minimumWindowWidth(), window->lowerOptionsWidth(true)) << "the narrow case needs two rows";
    for (const auto& c : cases) {
        window->resize(c.width, 600);
        // Twice, as handling the resize can post further layout events that are only delivered in
        // the second round.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const std::string context = "at width " + std::to_string(c.width);
        const QRect row = remap->parentWidget()->rect();
        for (const QWidget* control : std::initializer_list<const QWidget*>{remap, web, tabs})
            EXPECT_TRUE(row.contains(control->geometry())) << control->objectName().toStdString() << " " << context;
        EXPECT_EQ(tabs->geometry().top() > web->geometry().bottom(), !c.oneRow) << "tabs below the field; " << context;

        // Room for the text alone is not enough; the button's frame takes its width on both sides.
        EXPECT_GE(remap->contentsRect().width(),
                  remap->fontMetrics().horizontalAdvance(remap->text())
                      + 2 * remap->style()->pixelMetric(QStyle::PM_DefaultFrameWidth))
            << context;
        // The style is asked where the field draws its text, since the widget's own width includes
        // the frame.
        QStyleOptionFrame frame;
        frame.initFrom(web);
        frame.lineWidth = web->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, web);
        const QRect text = web->style()->subElementRect(QStyle::SE_LineEditContents, &frame, web);
        // "F" is the narrowest hex digit in many fonts: the field holds the widest too.
        for (const QString& value : {QStringLiteral("FFFFFF"), QStringLiteral("000000"), QStringLiteral("DDDDDD")})
            EXPECT_GE(text.width() - 4, web->fontMetrics().horizontalAdvance(value)) << value.toStdString() << " " << context;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(tab))) << tab << " " << context;
            EXPECT_GE(tabs->tabRect(tab).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab))
                                                      + tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace))
                << tab << " " << context;
        }

        // caption() stays the full text in each case; only the label in the title bar falls back
        // to the shorter one.
        EXPECT_EQ(window->caption(), QStringLiteral("Color Palette - Select"));
        EXPECT_EQ(window->captionLabel()->text(), c.title) << context;
        EXPECT_GE(window->width(), window->widthForCaption(c.title)) << context;
    }
}

TEST_F(FloatingPaletteTest, PagesBuiltWhenTheEditAreaFirstOpensShowTheStoredAndTheCurrentState)
{
    // The fixture's window goes first, so nothing it saves on closing can replace the settings
    // stored below.
    window.reset();
    TFloatingPaletteSettings stored;
    // The values differ from the defaults, so a window that saved its defaults over them would be
    // noticed.
    stored.pageIndex = TDlgFloatingPalette::pgEdit;
    stored.selectionModeCE = csmRectangle;
    stored.selectionModeCT = csmSingle;
    stored.showEditors = false;
    stored.save();
    // A window that never opens its edit area keeps what was stored.
    window = std::make_unique<TDlgFloatingPalette>(nullptr);
    window.reset();
    // Loaded over default settings, so the page checked next can only come from the store.
    const TFloatingPaletteSettings kept = TFloatingPaletteSettings::load(TFloatingPaletteSettings{});
    EXPECT_EQ(kept.pageIndex, TDlgFloatingPalette::pgEdit);
    EXPECT_EQ(kept.selectionModeCE, csmRectangle);
    EXPECT_EQ(kept.selectionModeCT, csmSingle);

    window = std::make_unique<TDlgFloatingPalette>(nullptr);
    window->resize(16 * 20 + 4, 600);
    window->show();
    window->loadDataFromProject();
    EXPECT_EQ(window->findChild<QTabWidget*>(), nullptr) << "the pages wait until the edit area opens";
    // Chosen while the pages do not exist, so they have to pick up the current entry when they are
    // built and cannot rely on having seen the click.
    click(2);
    window->findAction(QStringLiteral("actionToggleSelectEditArea"))->trigger();
    ASSERT_TRUE(window->editAreaShown());
    QTabWidget* pages = window->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->currentIndex(), TDlgFloatingPalette::pgEdit);
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("btnRectangleSelectionCE"))->isChecked());
    EXPECT_TRUE(window->findChild<QAbstractButton*>(QStringLiteral("btnSingleSelectCT"))->isChecked());
    // The stored page is the edit page, so the grid takes the mode kept for that page and not the
    // single mode stored for the other one.
    EXPECT_EQ(window->grid().getSelectionMode(), csmRectangle);
    // The colour bars show the entry chosen before they existed (blue).
    const int32_t blue[3] = {0, 0, 255};
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(window->rgbBar(c)->value(), blue[c]) << c;
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("labelRGBBlueValue"))->text(), QStringLiteral("255"));
    EXPECT_EQ(window->webColorEdit()->text(), QStringLiteral("0000FF"));
}

// Each page's tab names its page, in full where the window has room and
// shortly where it has not, and all five are in sight at once: none past the
// bar's end or behind scroll arrows, and none alike, also where the bar has
// to cut their ends off.
TEST_F(FloatingPaletteTest, EveryPageTabIsInSightAndNamesItsPage)
{
    const QString full[] = {QStringLiteral("Edit Color as RGB"), QStringLiteral("Edit Color as HSL"),
                            QStringLiteral("Edit/Move Colors"), QStringLiteral("Edit Contrast"),
                            QStringLiteral("Edit Stencil based Selection")};
    const QString brief[] = {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("Edit/Move"),
                             QStringLiteral("Contrast"), QStringLiteral("Stencil")};
    // Opens the edit area, which builds the pages; their tab bar is needed below.
    showPage(TDlgFloatingPalette::pgRGB);
    QTabWidget* pages = window->pages();
    QTabBar* tabs = pages->tabBar();
    ASSERT_EQ(tabs->count(), 5);
    // The width the first start arranges at 1,024 x 768, the width of these
    // tests, and one with room for every full name.
    for (const int width : {ArrangedWidthAt1024x768, 16 * 20 + 4, 1000}) {
        // The same window is resized from narrow to wide, so the captions also have to change back
        // from short to full.
        window->resize(width, 600);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        SCOPED_TRACE("at width " + std::to_string(width));
        EXPECT_TRUE(pages->rect().contains(tabs->geometry()));
        // captions holds the texts set on the tabs, shown what is left of them after the bar has
        // cut them to size.
        QStringList captions;
        QStringList shown;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QString caption = tabs->tabText(tab);
            captions << caption;
            EXPECT_TRUE(caption == full[tab] || caption == brief[tab]) << caption.toStdString();
            // The tooltip keeps the full name at each width, also when the tab shows the short
            // one.
            EXPECT_EQ(tabs->tabToolTip(tab), full[tab]);
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(tab))) << tab;
            // What the tab shows of its caption, as the bar cuts it to its text's room.
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.rect = tabs->tabRect(tab);
            option.text = caption;
            option.shape = tabs->shape();
            const QRect text = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
            shown << tabs->fontMetrics().elidedText(caption, Qt::ElideRight, text.width(), Qt::TextShowMnemonic);
            // A cut caption must keep at least three characters, the ellipsis among them, such as
            // two letters and the ellipsis.
            EXPECT_TRUE(shown.back() == caption || shown.back().size() >= 3) << shown.back().toStdString();
        }
        // removeDuplicates() returns how many it took out and changes the list, so it works on a
        // copy; 0 means that no two tabs look alike.
        EXPECT_EQ(QStringList(shown).removeDuplicates(), 0) << shown.join(QStringLiteral(", ")).toStdString();
        if (width == 1000) {
            EXPECT_EQ(captions, QStringList(std::begin(full), std::end(full)));
            EXPECT_EQ(shown, captions);
        }
    }
}

TEST_F(FloatingPaletteTest, TwoColourChangesAndAnotherEntryMakeOneStep)
{
    // Clicking entry 1 makes it the foreground colour, and the bars then edit that entry.
    click(1);
    EXPECT_EQ(shared.foregroundDrawingColor(), 1);
    const int32_t before = steps();
    window->rgbBar(0)->setValue(100);
    window->rgbBar(1)->setValue(200);
    EXPECT_EQ(entry(1), (TRGBTableEntry{100, 200, 0, 0}));
    // Both changes are in the palette already, yet they stay one open edit until another entry is
    // chosen.
    EXPECT_EQ(steps(), before);
    click(2);
    EXPECT_EQ(steps(), before + 1);
    click(3);
    EXPECT_EQ(steps(), before + 1); // a click without a change records nothing
    // One undo takes back red and green together, from (100, 200, 0) to (255, 0, 0).
    window->findAction(QStringLiteral("ActionUndo"))->trigger();
    EXPECT_EQ(entry(1), Red);
}

TEST_F(FloatingPaletteTest, ColourBarsShowTheirChannelsRampBesideTheOtherChannelsOfTheEntry)
{
    click(1);
    showPage(TDlgFloatingPalette::pgRGB);
    // Entry 1 is now (255, 0, 100), which gives the ramps below two channels to carry along that
    // are not 0.
    window->rgbBar(2)->setValue(100);
    const auto shown = [this](const char* name) {
        auto* bar = window->findChild<QWidget*>(QString::fromLatin1(name));
        return bar->grab().toImage();
    };
    const QImage red = shown("imageRGBRedRange");
    const QImage blue = shown("imageRGBBlueRange");
    ASSERT_GT(red.width(), 1);
    // The red ramp begins at red 0 and keeps the entry's green 0 and blue 100.
    EXPECT_EQ(red.pixel(0, 0), qRgb(0, 0, 100));
    const QRgb redEnd = red.pixel(red.width() - 1, red.height() - 1);
    // The last pixel need not reach 255 exactly, so 250 is enough; the other channels must match
    // exactly.
    EXPECT_GE(qRed(redEnd), 250);
    // The low 16 bits of a QRgb are green and blue, so 100 means green 0 and blue 100 in one
    // comparison.
    EXPECT_EQ(redEnd & 0xFFFFu, 100u);
    EXPECT_EQ(blue.pixel(0, 0), qRgb(255, 0, 0)) << "the blue bar follows the red channel's new value";
    EXPECT_GE(qBlue(blue.pixel(blue.width() - 1, 0)), 250);
}

TEST_F(FloatingPaletteTest, BarStepsAndDragsAtFiveRedBitsLandOnTheLevelsOfTheChannel)
{
    TChannelBitDepthSettings bits;
    bits.redBits = 5;
    project->projectSettings()->setChannels(bits);
    // The bars take their steps from the project's bit depth when the data is loaded, so the
    // window is reloaded after the change.
    window->loadDataFromProject();
    click(1);
    showPage(TDlgFloatingPalette::pgRGB);
    QScrollBar* red = window->rgbBar(0);
    // A known start for the cases, each of which goes on from where the one before it stopped.
    red->setValue(0);
    ASSERT_EQ(entry(1).red, 0);
    struct Case
    {
        const char* what;
        QAbstractSlider::SliderAction action;
        int32_t expected;
    };
    // Levels of 5 bits: 0, 8, 16, 24, 32, 41, 49, ...; a page step is 30, snapped.
    const Case cases[] = {
        {"line up", QAbstractSlider::SliderSingleStepAdd, 8},
        {"line up again", QAbstractSlider::SliderSingleStepAdd, 16},
        {"line down", QAbstractSlider::SliderSingleStepSub, 8},
        {"line down to the start", QAbstractSlider::SliderSingleStepSub, 0},
        {"line down at the start", QAbstractSlider::SliderSingleStepSub, 0},
        {"page up", QAbstractSlider::SliderPageStepAdd, 24},
        {"page up again", QAbstractSlider::SliderPageStepAdd, 49},
        {"page down", QAbstractSlider::SliderPageStepSub, 16},
        {"to the end", QAbstractSlider::SliderToMaximum, 255},
        {"line up at the end", QAbstractSlider::SliderSingleStepAdd, 255},
        {"line down from the end", QAbstractSlider::SliderSingleStepSub, 246},
    };
    // The step is added and the sum drops to the level its upper five bits name. Page up from 0
    // gives 30, level 3, which is 24; from 24 it gives 54, level 6, which is 49. From the end, 255
    // - 8 = 247 is level 30, which is 246.
    for (const Case& c : cases) {
        red->triggerAction(c.action);
        EXPECT_EQ(red->value(), c.expected) << c.what;
        EXPECT_EQ(entry(1).red, c.expected) << c.what;
    }
    // A dragged thumb stays where it was dragged, on a level: 200 -> 205.
    red->setSliderDown(true);
    red->setSliderPosition(200);
    red->setSliderDown(false);
    EXPECT_EQ(red->value(), 205);
    EXPECT_EQ(entry(1).red, 205);
}

// What each widget of the window was asked to paint, by object name.
class TPaintLog : public QObject
{
public:
    // A filter on the application object sees the events of its widgets without each one being
    // registered. It is active from construction to destruction, so the log's place in a test
    // decides what it records.
    TPaintLog() { qApp->installEventFilter(this); }
    ~TPaintLog() override { qApp->removeEventFilter(this); }
    // Regions of repeated paints are united. Widgets without a name share the entry for the empty
    // name.
    std::map<QString, QRegion> painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted[object->objectName()] += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to its widget; with true nothing would be painted while the
        // log is alive.
        return false;
    }
};

TEST_F(FloatingPaletteTest, ABarStepRepaintsTheChangedSlotAndControlsAlone)
{
    click(1);
    showPage(TDlgFloatingPalette::pgRGB);
    // Lets the paints from the click and from opening the page finish, so they do not count as
    // caused by the bar step.
    QTest::qWait(150);
    TPaintLog log;
    window->rgbBar(0)->setValue(100);
    // update() only posts a repaint; the events are delivered here, while the log is listening.
    QApplication::processEvents();

    const TRect slot = window->grid().getColorSlotRect(1);
    // The slot's right and bottom lie just outside it, so the differences are its size. One pixel
    // around it is allowed for the frame.
    const QRect around = QRect(slot.left, slot.top, slot.right - slot.left, slot.bottom - slot.top).adjusted(-1, -1, 1, 1);
    // count() does not add a missing name, whereas the [] used next would; asserting first keeps
    // an unpainted grid from passing as an empty region.
    ASSERT_EQ(log.painted.count(QStringLiteral("PaintboxPalette")), 1u);
    EXPECT_TRUE(around.contains(log.painted[QStringLiteral("PaintboxPalette")].boundingRect()));
    // All three ramps belong here, because each one is drawn with the other channels of the entry,
    // red among them.
    for (const char* changed : {"scrollbarRGBRed", "labelRGBRedValue", "imageRGBRedRange", "imageRGBGreenRange",
                                "imageRGBBlueRange", "lblColorDetails", "editWebColor"})
        EXPECT_EQ(log.painted.count(QString::fromLatin1(changed)), 1u) << changed;
    // The containers are listed as well: a repaint of the whole window or of the tab page would
    // show up here, even if the slot's region were small.
    for (const char* unchanged : {"DlgFloatingPalette", "contentArea", "PanelBottomControls", "PageControlModes",
                                  "qt_tabwidget_tabbar", "tabControlOverallEditSwitch", "scrollbarRGBGreen",
                                  "labelRGBGreenValue", "btnRemapColors"})
        EXPECT_EQ(log.painted.count(QString::fromLatin1(unchanged)), 0u) << unchanged;
}

TEST_F(FloatingPaletteTest, WebColourWritesTheForegroundEntryLiveAndUndoesInOneStep)
{
    click(1);
    const int32_t before = steps();
    window->webColorEdit()->setFocus();
    // Emptied first, so that the six keys make up the whole value.
    window->webColorEdit()->setText(QString());
    // Typed key by key, so the entry passes through several colours on the way to green.
    QTest::keyClicks(window->webColorEdit(), QStringLiteral("00FF00"));
    EXPECT_EQ(shownAt(0), (TRGBTableEntry{0, 255, 0, 0}));
    // Choosing another entry closes the edit: the six keystrokes become one step, and a single
    // undo brings red back.
    click(2);
    EXPECT_EQ(steps(), before + 1);
    TOperationHistory::of(*project)->undo();
    EXPECT_EQ(shownAt(0), Red);
}

TEST_F(FloatingPaletteTest, DoubleClickEditorWritesLiveAndRecordsOneStepOnlyOnOk)
{
    const TRGBTableEntry green{0, 255, 0, 0};
    // OkAfterReport waits until the palette shows the typed colour, OkAtOnce accepts before that
    // can be relied on, and Cancel waits and then rejects.
    enum TClose { OkAfterReport, OkAtOnce, Cancel };
    // Each case undoes its step: the history's position counts the steps.
    const auto position = [this] { return TOperationHistory::of(*project)->getPosition(); };
    for (const TClose close : {OkAfterReport, OkAtOnce, Cancel}) {
        SCOPED_TRACE(static_cast<int>(close));
        click(1);
        const int32_t before = position();
        TRGBTableEntry whileOpen = Red;
        bool opened = false;
        // Set up before the double click, because the modal editor does not return to this test
        // until it is closed.
        WhenModalOpen<TDlgSingleColorEdit>([&](TDlgSingleColorEdit& editor) {
            opened = true;
            editor.EditRGB->setFocus();
            editor.EditRGB->selectAll();
            QTest::keyClicks(editor.EditRGB, QStringLiteral("00FF00"));
            if (close != OkAtOnce) {
                // The editor's change reaches the frame with a delay, so the test waits for it,
                // for two seconds at most.
                EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(0) != Red; }, 2000));
                // A busy window system may tell the palette window only now that
                // it was activated and that the editor took the activation from it.
                for (const QEvent::Type change : {QEvent::WindowActivate, QEvent::WindowDeactivate}) {
                    // The palette window must take neither event as the end of the edit: the
                    // position is checked right after them.
                    QEvent event(change);
                    QApplication::sendEvent(window.get(), &event);
                }
                whileOpen = shownAt(0);
                EXPECT_EQ(position(), before) << "nothing is recorded while the editor is open";
            }
            if (close == Cancel)
                editor.reject();
            else
                editor.accept();
        });
        // Returns once the editor is closed, so the checks below see the final state.
        mouse(QEvent::MouseButtonDblClick, 1, Qt::LeftButton, Qt::LeftButton);
        // Without this, a double click that opened nothing would leave the callback's checks
        // silently unrun.
        ASSERT_TRUE(opened);
        if (close != OkAtOnce) {
            EXPECT_EQ(whileOpen, green) << "the frame follows the editor while it is open";
        }
        // Cancel has to put red back although green was already in the frame; both ways of OK
        // leave green and one step.
        EXPECT_EQ(shownAt(0), close == Cancel ? Red : green);
        EXPECT_EQ(position(), before + (close == Cancel ? 0 : 1));
        if (close != Cancel) {
            // Brings entry 1 back to red for the next case, which tells a live change by the
            // colour no longer being red.
            window->findAction(QStringLiteral("ActionUndo"))->trigger();
            EXPECT_EQ(shownAt(0), Red);
        }
    }
}

TEST_F(FloatingPaletteTest, AlphaPlaneHidesTheEditorsOnTheRgbPage)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    // Starts from another page, so that ending on the RGB page shows a real switch.
    showPage(TDlgFloatingPalette::pgEdit);
    project->layerStack()->setPlaneEditMode(pemAlphaOnly);
    // The mode was changed on the layer stack directly; the window takes it over when it reloads.
    window->loadDataFromProject();
    EXPECT_TRUE(window->alphaPaletteMode());
    EXPECT_FALSE(window->bottomControls()->isVisible());
    EXPECT_EQ(window->pages()->currentIndex(), TDlgFloatingPalette::pgRGB);
}

TEST_F(FloatingPaletteTest, DraggingAnEntryTwoSlotsKeepsThePixelsColoursInOneStep)
{
    showPage(TDlgFloatingPalette::pgEdit);
    // Single mode makes the drag move the pressed entry instead of selecting a range.
    pressButton("btnSingleSelectCE");
    const int32_t before = steps();
    // Passes over entry 2 on the way to 3. The red pixels are renumbered from 1 to 3, and the blue
    // ones must still show blue, although their entry was in the way.
    drag(1, {2, 3});
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(frame().getPixel(0, 0), 3);
    EXPECT_EQ(shownAt(0), Red);
    EXPECT_EQ(shownAt(7), Blue);
    TOperationHistory::of(*project)->undo();
    // The undo restores pixels and palette together; with only one of them restored, the colour at
    // x = 0 would be wrong.
    EXPECT_EQ(frame().getPixel(0, 0), 1);
    EXPECT_EQ(shownAt(0), Red);
}

TEST_F(FloatingPaletteTest, CtrlClickedEntriesCloseUpWhenDragged)
{
    TRGBTable8 table = *frame().getRgbTablePtr();
    // A colour found nowhere else in the table, so that entry 5 can be recognised after the move.
    table[5] = TRGBTableEntry{5, 5, 5, 0};
    frame().setPalette(table, fpsOverrideBackup);
    window->loadDataFromProject();
    showPage(TDlgFloatingPalette::pgEdit);
    pressButton("btnSingleSelectCE");
    // Ctrl adds to the selection, which makes it 2 and 5 with a gap between them.
    click(2, Qt::LeftButton, Qt::ControlModifier);
    click(5, Qt::LeftButton, Qt::ControlModifier);
    // The pressed entry goes from 2 to 3, and the other selected one follows right behind it in
    // slot 4, not in slot 6 as it would with the gap kept.
    drag(2, {3});
    EXPECT_EQ(entry(3), Blue);
    EXPECT_EQ(entry(4), (TRGBTableEntry{5, 5, 5, 0}));
}

TEST_F(FloatingPaletteTest, RangeModeSelectsFromThePressToThePointer)
{
    showPage(TDlgFloatingPalette::pgEdit);
    const int32_t before = steps();
    // Both ends belong to the range, so 10 to 20 selects eleven entries; selecting alone records
    // no step.
    drag(10, {15, 20});
    TBoolArray8 expected{};
    for (int32_t i = 10; i <= 20; ++i)
        expected[static_cast<size_t>(i)] = true;
    EXPECT_EQ(window->grid().getBooleanSelection(), expected);
    EXPECT_EQ(steps(), before);
}

// "Create Gradient from Selection...": the editor opens on a new gradient of
// the selected entries; OK keeps it as one step and selects it, Cancel
// leaves the collection and the history as they were.
TEST_F(FloatingPaletteTest, AGradientFromTheSelectionIsKeptOnOkAndDroppedOnCancel)
{
    showPage(TDlgFloatingPalette::pgEdit);
    // In range mode this selects entries 10 to 20, the eleven entries the gradient's length is
    // compared with further down.
    drag(10, {15, 20});
    TGradientCollection& gradients = *project->getGradients();
    const int32_t count = gradients.getCount();
    const int32_t before = steps();
    QAction* create = window->findChild<QAction*>(QStringLiteral("ActionCreateGradient"));
    ASSERT_NE(create, nullptr);

    // The answer is set before the action is triggered, as the modal editor holds up the trigger
    // until it is closed.
    WhenModalOpen<TDlgEditGradient>([](TDlgEditGradient& editor) { editor.done(mrCancel); });
    create->trigger();
    EXPECT_EQ(gradients.getCount(), count);
    EXPECT_EQ(steps(), before);

    WhenModalOpen<TDlgEditGradient>([](TDlgEditGradient& editor) { editor.done(mrOk); });
    create->trigger();
    ASSERT_EQ(gradients.getCount(), count + 1);
    // The new gradient is appended, so its index is the old count.
    TGradient* added = gradients.getGradient(count);
    EXPECT_EQ(gradients.selectedGradient(), added);
    EXPECT_EQ(added->getLength(), 11);
    EXPECT_EQ(steps(), before + 1);
    // One undo removes the gradient again, which shows that the recorded step covers the adding.
    TOperationHistory::of(*project)->undo();
    EXPECT_EQ(gradients.getCount(), count);
}

TEST_F(FloatingPaletteTest, CopiedAndPastedColoursFloatUntilApplied)
{
    // Takes the place of the system clipboard while it lives, so the test neither reads nor
    // changes the user's.
    TFakeUiServices services;
    showPage(TDlgFloatingPalette::pgEdit);
    drag(1, {2});
    window->findAction(QStringLiteral("ActionCopyColors"))->trigger();
    EXPECT_EQ(services.clipboardText, QStringLiteral("PALETTE-SELECTION:1=#FF0000;2=#0000FF;"));

    // The short "#12" is read as 120000, which gives the red 18 checked after the paste is
    // applied.
    services.clipboardText = QStringLiteral("PALETTE-SELECTION:7=#12;");
    const int32_t before = steps();
    window->findAction(QStringLiteral("ActionPasteColors"))->trigger();
    // Brings the pending preview up to date at once instead of waiting for it.
    window->flushPreview();
    // The pasted colours lie in an overlay and no step is recorded yet; the finalize action writes
    // them to the palette, drops the overlay and records the one step.
    EXPECT_NE(window->grid().overlayPalette(), nullptr);
    EXPECT_EQ(steps(), before);
    window->findAction(QStringLiteral("actionFinalizePendingCEOperations"))->trigger();
    EXPECT_EQ(entry(7), (TRGBTableEntry{18, 0, 0, 0}));
    EXPECT_EQ(window->grid().overlayPalette(), nullptr);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(FloatingPaletteTest, StencilMouseProtectsByToleranceWithOneSelectionStep)
{
    showPage(TDlgFloatingPalette::pgStencil);
    TStencil& stencil = *project->stencil();
    // The right button works the other way round: the clicked entry stays free and the 255 others
    // become protected.
    click(3, Qt::RightButton);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(stencil.getStencil(static_cast<uint8_t>(i)), i != 3) << i;

    stencil.clear();
    // With no tolerance a click protects the clicked entry alone.
    window->toleranceEdit()->setValue(0);
    click(1);
    EXPECT_TRUE(stencil.getStencil(1));
    EXPECT_FALSE(stencil.getStencil(9)); // the same colour, yet not the clicked entry

    stencil.clear();
    const int32_t before = steps();
    // Ten entries are crossed while the button is held, and they become one step, not one for each
    // entry.
    drag(20, {21, 22, 23, 24, 25, 26, 27, 28, 29});
    EXPECT_EQ(steps(), before + 1);
    for (int32_t i = 20; i <= 29; ++i)
        EXPECT_TRUE(stencil.getStencil(static_cast<uint8_t>(i))) << i;
}

TEST_F(FloatingPaletteTest, StencilFilesSaveAsStnAndLoadWithoutUndo)
{
    TStencil& stencil = *project->stencil();
    stencil.setStencil(1);
    // The name ends in .txt, but the file is written as a.stn, which is the name opened next.
    window->saveStencil(FFolder.filePath(QStringLiteral("a.txt")));
    QFile file(FFolder.filePath(QStringLiteral("a.stn")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One byte for each palette entry, not zero where the entry is protected.
    ASSERT_EQ(bytes.size(), 256);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[i] != 0, i == 1) << i;

    stencil.clear();
    const int32_t before = steps();
    // Loading changes the stencil without a history step, unlike the clear action below, which
    // adds one.
    window->loadStencil(file.fileName());
    EXPECT_TRUE(stencil.getStencil(1));
    EXPECT_EQ(steps(), before);
    window->findAction(QStringLiteral("actionClearStencil"))->trigger();
    EXPECT_TRUE(stencil.isEmpty());
    EXPECT_EQ(steps(), before + 1);
}

// Save... checks the name as every save dialog does: a blank one is refused
// and the dialog comes back with it.
TEST_F(FloatingPaletteTest, StencilSaveRefusesABlankNameAndAsksAgain)
{
    project->stencil()->setStencil(1);
    std::vector<TFileDialogRequest> requests;
    // The first name is a single blank, the second one is good; when both are used up, a further
    // dialog is cancelled.
    QStringList answers{FFolder.filePath(QStringLiteral(" ")), FFolder.filePath(QStringLiteral("kept.txt"))};
    QStringList messages;
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest& request) -> std::optional<TFileDialogAnswer> {
        requests.push_back(request);
        if (answers.isEmpty())
            return std::nullopt;
        return TFileDialogAnswer(answers.takeFirst());
    });
    // Catches the refusal's text and answers at once, so that no message box waits for a click.
    SetMessagePresenter([&](const QString& text, TMsgDlgType, TMsgDlgButtons) {
        messages << text;
        return static_cast<int32_t>(mrOk);
    });
    window->findAction(QStringLiteral("actionSaveStencil"))->trigger();
    // Both presenters refer to locals of this test and are removed before the checks.
    SetFileDialogPresenter({});
    SetMessagePresenter({});

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, TFileDialogRequest::fdSave);
    // The second dialog starts with the name that was refused, so the user can correct it.
    EXPECT_EQ(requests[1].fileName, QStringLiteral(" "));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\nIts Name is blank."))) << messages[0].toStdString();
    // Just one stencil file in the folder: nothing was written under the blank name, and .txt
    // became .stn.
    EXPECT_EQ(QDir(FFolder.path()).entryList({QStringLiteral("*.stn")}, QDir::Files),
              QStringList{QStringLiteral("kept.stn")});
}

// The overwrite question comes inside the save's dialog loop: No brings the
// dialog back with the name typed and keeps the file; a name taken by a
// dangling link is asked about too, and Yes lets the armed gate replace it.
TEST_F(FloatingPaletteTest, StencilSaveAsksInsideItsDialogAndNoBringsItBack)
{
    project->stencil()->setStencil(1);
    const QString kept = FFolder.filePath(QStringLiteral("kept.stn"));
    // All 256 bytes are 1, unlike the stencil to be saved, which protects entry 1 alone; an
    // overwritten file would differ.
    const QByteArray old(256, '\x01');
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    const QString link = FFolder.filePath(QStringLiteral("link.stn"));
    // The link's target does not exist. A plain existence test follows the link and would call the
    // name free.
    ASSERT_TRUE(QFile::link(FFolder.filePath(QStringLiteral("nowhere.stn")), link));

    std::vector<TFileDialogRequest> requests;
    QStringList answers{FFolder.filePath(QStringLiteral("kept.txt")), FFolder.filePath(QStringLiteral("link.txt"))};
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest& request) -> std::optional<TFileDialogAnswer> {
        requests.push_back(request);
        if (answers.isEmpty())
            return std::nullopt;
        return TFileDialogAnswer(answers.takeFirst());
    });
    // No belongs to kept.stn and Yes to link.stn, in the order in which the dialog answers give
    // the names.
    popupAnswers = {mrNo, mrYes};
    // Armed after the test's own files are in place, and disarmed before they are read back.
    ArmFileGate({});
    {
        const TFileCommandScope command;
        window->findAction(QStringLiteral("actionSaveStencil"))->trigger();
    }
    DisarmFileGate();
    SetFileDialogPresenter({});

    ASSERT_EQ(requests.size(), 2u);
    // The dialog comes back with the name as it was typed, not with the .stn name that was asked
    // about.
    EXPECT_EQ(requests[1].fileName, QStringLiteral("kept.txt"));
    ASSERT_EQ(popups.size(), 2);
    // The questions, however, name the files that would be written, with their real extension.
    EXPECT_TRUE(popups[0].contains(kept)) << popups[0].toStdString();
    EXPECT_TRUE(popups[1].contains(link)) << popups[1].toStdString();
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), old);
    QFile written(link);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    ASSERT_EQ(bytes.size(), 256);
    // Entry 1 is protected and entry 2 is not, so the file holds this test's stencil and not the
    // bytes of the old one.
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0);
}

} // namespace

TEST_F(FloatingPaletteTest, TheEditPagesShortButtonsKeepTheirLabelsAndFollowTheirActions)
{
    showPage(2);
    auto* flip = window->findChild<QAbstractButton*>(QStringLiteral("btnFlipColors"));
    QAction* flipAction = window->findAction(QStringLiteral("ActionFlipColors"));
    // Setting the same state again would announce nothing, so it is switched back and forth. At
    // each change a button that copies its action's text would replace "Fl" with the long name.
    flipAction->setEnabled(false);
    flipAction->setEnabled(true);
    flipAction->setEnabled(false);
    EXPECT_EQ(flip->text(), QStringLiteral("Fl"));
    EXPECT_FALSE(flip->isEnabled());

    auto* copy = window->findChild<QAbstractButton*>(QStringLiteral("btnCopyColor"));
    // The click has to reach the action that the button stands for; copy and move exclude each
    // other, so the move button must pop out.
    copy->click();
    EXPECT_EQ(copy->text(), QStringLiteral("C"));
    EXPECT_TRUE(window->findAction(QStringLiteral("actionCopyOnDrag"))->isChecked());
    EXPECT_TRUE(copy->isChecked());
    EXPECT_FALSE(window->findChild<QAbstractButton*>(QStringLiteral("btnMoveColor"))->isChecked());
}

TEST_F(FloatingPaletteTest, SortByPopularityPutsTheMostUsedFirstAndKeepsThePicture)
{
    // Entry 2 (blue) covers three quarters, entry 1 (red) one quarter.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            frame().setPixel(x, y, x < 2 ? 1 : 2);
    // The picture was repainted after SetUp, so the backup and the window's data are renewed
    // before the colours are counted by use.
    project->backupActiveFrameData();
    window->loadDataFromProject();
    showPage(2);
    // Sorting works on the selection, so the whole palette is selected first.
    window->findAction(QStringLiteral("ActionSelectAll"))->trigger();
    window->findAction(QStringLiteral("ActionSortByPopularity"))->trigger();
    // The entries changed places, but the pixels were renumbered with them, so the picture looks
    // as before. Blue covers 24 of the 32 pixels and red 8, which is why blue comes first.
    EXPECT_EQ(shownAt(0), Red);
    EXPECT_EQ(shownAt(7), Blue);
    EXPECT_EQ(frame().getPixel(7, 0), 0) << "the most used colour moved to the first entry";
}
