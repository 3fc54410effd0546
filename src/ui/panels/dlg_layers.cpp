/*
 * Builds the dockable layers window and keeps its controls in step with one project, held in
 * FProject. Project, layer and UI events arrive through an event queue handler; a change of
 * project or layers ends in loadDataFromProject, which binds the project and refreshes the list,
 * warnings, buttons, blend mode and opacity. User input travels the other way: a slot changes the
 * layer stack, stores an undo step where layer settings change, marks the project unsaved and
 * starts a short timer that repaints the views. Opacity is special, since a run of changes is
 * gathered in FOpacityEdit and recorded after a pause or when the layer or project changes. The
 * slots do nothing while FProject is null.
 */
#include "ui/panels/dlg_layers.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/enumerations.h"
#include "base/pixel_types.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_blend.h"
#include "model/commands/command_messages.h"
#include "model/commands/layer_modification_event.h"
#include "model/commands/layer_utils.h"
#include "model/commands/project_layer_processing.h"
#include "model/history/combined_operation.h"
#include "model/history/layer_operation.h"
#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/image/frame.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_flattening_question.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/selection/operation_util.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/controls/clamping_spin_box.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/panels/layer_list_rules.h"
#include "ui/panels/palette_frame_commands.h"

namespace {

// Distance passed to the list's scrollBy for one wheel event. The size of the wheel's delta is not
// used, just its sign.
constexpr int WheelStep = 20;

// The blend modes in the list, group by group.
const char* const BlendModeGroups[][7] = {
    {"darken", "multiply", "colorBurn", "linearBurn"},
    {"brighten", "screen", "colorDodge", "add"},
    {"overlay", "softLight", "hardLight", "vividLight", "pinLight", "linearLight", "hardMix"},
    {"subtract", "subtractAndHalf", "divide", "average"},
    {"difference", "exclusion"},
    {"hue", "saturation", "color", "luminance"},
};
// Separator entries carry this text but no item data. blendModeChosen relies on the missing data
// to tell them from real modes, so do not attach an id to them.
const QString BlendSeparator = QStringLiteral("-----------------------");

// The sender decides who reacts. With this window as sender its own handler ignores the event,
// which prevents a refresh from triggering itself; with nullptr the window handles the event like
// any other listener. Without an event queue the update is dropped.
void SendUi(const void* sender, TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(sender, elements));
}

// Takes ownership of the event and passes it to the queue. If there is no queue, the event is
// destroyed on return and nobody is told.
void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// A message box through the event bus, as the layer commands show theirs.
int32_t AskUser(const QString& textKey, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return CommandMessages::show(textKey, type, buttons);
}

// Makes a button owned by its parent widget. It refuses the focus, so a click does not pull the
// focus out of the opacity field. A checkable button has already flipped its state when its
// clicked handler runs, which is why handlers that refuse a click must set the state back.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                        bool checkable = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Packs the three channels as 0xRRGGBB, the form ShowSwatchColor is given here. Red 255, green 128
// and blue 0 give 0xFF8000.
uint32_t EntryRgb(const TRGBTableEntry& entry)
{
    return (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
}

// The colour table of the active layer with frames at the active frame.
const TRGBTable8* ActiveColorTable(const TProject& project)
{
    // There may be no such plane, so callers have to cope with a null table: the swatch falls back
    // to 0 and the palette pickers do not open.
    const TFrame* plane = project.getFramePlane(project.getActiveFrameIndex(), fctIndexedColor);
    return plane != nullptr ? plane->getRgbTablePtr() : nullptr;
}

} // namespace

// The order of the build steps matters. The actions and menus come first because the layers page
// connects its buttons to them, and the three pages are added in the order their tab indexes
// assume. The event handler goes in once the controls it touches exist. The actions start
// disabled, as no project is bound yet.
TDlgLayers::TDlgLayers(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("DlgLayers"));
    setCaption(QStringLiteral("Layers"));
    resize(300, 420);

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    pageControl = new QTabWidget(contentArea());
    pageControl->setObjectName(QStringLiteral("pageControl"));
    layout->addWidget(pageControl);
    createActions();
    createLayersPage();
    createBackgroundPage();
    createWarningPage();

    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    // Being single-shot and restarted by each startUpdateTimer call, the timer turns a quick burst
    // of changes into one repaint of the views after the last of them.
    UpdateTimer->setInterval(UpdateDelayMs);
    UpdateTimer->setSingleShot(true);
    connect(UpdateTimer, &QTimer::timeout, this, [this] {
        if (FProject != nullptr)
            if (TDrawingFramework* framework = DrawingFramework())
                framework->updateViews(vumAll);
    });
    timerFinalizeOpacityChange = new QTimer(this);
    timerFinalizeOpacityChange->setObjectName(QStringLiteral("timerFinalizeOpacityChange"));
    timerFinalizeOpacityChange->setInterval(OpacityRecordDelayMs);
    timerFinalizeOpacityChange->setSingleShot(true);
    // When the pause after the last opacity change has passed, the whole run is recorded as one
    // edit.
    connect(timerFinalizeOpacityChange, &QTimer::timeout, this, [this] {
        finalizeOpacityChange();
        // A further change while the field is still in use starts a new edit.
        if (FProject != nullptr && (spinEditOpacity->hasFocus() || IsTrackBarShown(spinEditOpacity)))
            FOpacityEdit.save(*FProject);
    });

    installEventHandler();
    setActionsEnabled(false);
    updateShortcuts();

    setInitialBorderStyle(bsSizeable);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();
    FormCreate();
}

// The handler's callbacks capture this window, so the handler must leave the queue before the
// window is gone; otherwise the next event would call into a destroyed object.
TDlgLayers::~TDlgLayers()
{
    if (FEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FEventHandler);
    DetachTrackBarDecorator(spinEditOpacity);
}

// Works out the height at which two layer rows are visible, and returns it when the proposed
// height is smaller, otherwise -1. If the other controls needed 120, the list's frame 2 and a row
// 40, the result for a proposed 150 would be 120 + 2 + 80 = 202, and for a proposed 300 it would
// be -1.
int32_t TDlgLayers::getPreferredHeight(int32_t precalculated)
{
    constexpr int ShownRows = 2;
    // The window's height less the list's gives the room its other controls take.
    const int listFrame = FFrameLayerList->height() - FFrameLayerList->contentsRect().height();
    // The layout's minimum already includes the list's own minimum, so that part is taken out
    // before the two rows are added. The lower bound of 0 keeps a large list hint from making the
    // sum too small.
    const int others = std::max(0, layout()->minimumSize().height() - FFrameLayerList->minimumSizeHint().height());
    const int32_t needed = others + listFrame + ShownRows * TFrameLayerListEntry::RowHeight;
    return precalculated < needed ? needed : -1;
}

// The dialogs are supplied from outside as callbacks. The actions read FDialogs when they are
// triggered, so it may be set after construction, but the list holds its own two callbacks and has
// to be given them again here whenever the set changes.
void TDlgLayers::setDialogs(TLayersWindowDialogs dialogs)
{
    FDialogs = std::move(dialogs);
    FFrameLayerList->editLayerSettings = FDialogs.editLayerSettings;
    FFrameLayerList->editLayerEffects = FDialogs.editLayerEffects;
}

// --- Building -----------------------------------------------------------------------------------

void TDlgLayers::createLayersPage()
{
    tabSheetLayers = new QWidget(pageControl);
    tabSheetLayers->setObjectName(QStringLiteral("tabSheetLayers"));
    auto* layout = new QVBoxLayout(tabSheetLayers);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Added while still empty: the first page is shown as it is added, which
    // lays out its controls; filled, they are laid out once, as the window shows.
    pageControl->addTab(tabSheetLayers, QStringLiteral("Layers"));

    auto* upper = new QHBoxLayout();
    comboBoxBlendMode = new QComboBox(tabSheetLayers);
    comboBoxBlendMode->setObjectName(QStringLiteral("comboBoxBlendMode"));
    comboBoxBlendMode->setMaxVisibleItems(50);
    comboBoxBlendMode->addItem(QStringLiteral("Normal"));
    auto* opacity = new TClampingSpinBox(tabSheetLayers);
    // Three digits are enough for the top of the range, 100.
    opacity->setMaximumDigits(3);
    spinEditOpacity = opacity;
    spinEditOpacity->setObjectName(QStringLiteral("spinEditOpacity"));
    spinEditOpacity->setRange(0, 100);
    // Set before valueChanged is connected further down, so building the page does not run
    // opacityChanged.
    spinEditOpacity->setValue(100);
    // Lets eventFilter see the field receive the focus, the moment at which an opacity edit is
    // opened.
    spinEditOpacity->installEventFilter(this);
    AttachTrackBarDecorator(spinEditOpacity);
    btnLayerTransparency = ToolButton(tabSheetLayers, "btnLayerTransparency", QStringLiteral("T"),
                                      QStringLiteral("Change transparent Color for all Layers"));
    // These four state buttons get no hint here because updateStateButtons sets both their pressed
    // state and a matching hint once a project is bound.
    btnAlphaPlane = ToolButton(tabSheetLayers, "btnAlphaPlane", QStringLiteral("A"), QString(), true);
    btnStencil = ToolButton(tabSheetLayers, "btnStencil", QStringLiteral("S"), QString(), true);
    btnSpareFrame = ToolButton(tabSheetLayers, "btnSpareFrame", QStringLiteral("F"), QString(), true);
    btnGlobalPalette = ToolButton(tabSheetLayers, "btnGlobalPalette", QStringLiteral("G"), QString(), true);
    upper->addWidget(comboBoxBlendMode, 1);
    upper->addWidget(spinEditOpacity);
    upper->addWidget(btnLayerTransparency);
    upper->addStretch();
    for (QToolButton* button : {btnAlphaPlane, btnStencil, btnSpareFrame, btnGlobalPalette})
        upper->addWidget(button);
    layout->addLayout(upper);

    FFrameLayerList = new TFrameLayerList(tabSheetLayers);
    FFrameLayerList->setObjectName(QStringLiteral("frameLayerList"));
    // The menu must exist by now, which is one reason createActions runs before this page is
    // built.
    FFrameLayerList->entryPopupMenu = popupMenuLayerEntries;
    layout->addWidget(FFrameLayerList, 1);

    auto* lower = new QHBoxLayout();
    BtnAddLayer = ToolButton(tabSheetLayers, "BtnAddLayer", QStringLiteral("+"),
                             QStringLiteral("Add a new Animation Layer"));
    btnAddImageLayer = ToolButton(tabSheetLayers, "btnAddImageLayer", QStringLiteral("+\u25BE"),
                                  QStringLiteral("Add a new Layer by Type"));
    btnDeleteLayer = ToolButton(tabSheetLayers, "btnDeleteLayer", QStringLiteral("\u2212"),
                                QStringLiteral("Remove the selected Layer"));
    BtnEdit = ToolButton(tabSheetLayers, "BtnEdit", QStringLiteral("E"),
                         QStringLiteral("Edit Properties of the selected Layer"));
    BtnLightTableSettings = ToolButton(tabSheetLayers, "BtnLightTableSettings", QStringLiteral("L"),
                                       QStringLiteral("Light Table Settings"));
    btnColorPlaneVisibility = ToolButton(tabSheetLayers, "btnColorPlaneVisibility", QStringLiteral("C"),
                                         QStringLiteral("Color Plane Visibility"), true);
    btnAlphaPlaneVisibility = ToolButton(tabSheetLayers, "btnAlphaPlaneVisibility", QStringLiteral("\u03B1"),
                                         QStringLiteral("Alpha Plane Visibility"), true);
    ComboBoxLayerEditSelect = new QComboBox(tabSheetLayers);
    ComboBoxLayerEditSelect->setObjectName(QStringLiteral("ComboBoxLayerEditSelect"));
    // The order of the entries is a contract with planeEditModeChosen and updatePlaneControls,
    // which translate between index and edit mode: 0 is colour and alpha, 1 colour, 2 alpha.
    // Reordering the texts means changing both.
    ComboBoxLayerEditSelect->addItems(
        {QStringLiteral("Edit Color and Alpha"), QStringLiteral("Edit Color only"), QStringLiteral("Edit Alpha only")});
    for (QWidget* control : std::initializer_list<QWidget*>{BtnAddLayer, btnAddImageLayer, btnDeleteLayer, BtnEdit,
                                                            BtnLightTableSettings, btnColorPlaneVisibility,
                                                            btnAlphaPlaneVisibility, ComboBoxLayerEditSelect})
        lower->addWidget(control);
    lower->addStretch();
    layout->addLayout(lower);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // showing another layer's mode does not write that mode back to the selected layers.
    connect(comboBoxBlendMode, &QComboBox::activated, this, &TDlgLayers::blendModeChosen);
    // Unlike activated, valueChanged also fires when code sets the value. Code that just displays
    // an opacity therefore has to block the field's signals first.
    connect(spinEditOpacity, &QSpinBox::valueChanged, this, &TDlgLayers::opacityChanged);
    connect(btnLayerTransparency, &QToolButton::clicked, this, &TDlgLayers::layerTransparencyClicked);
    connect(btnAlphaPlane, &QToolButton::clicked, this, &TDlgLayers::alphaPlaneClicked);
    connect(btnStencil, &QToolButton::clicked, this, &TDlgLayers::stencilClicked);
    connect(btnSpareFrame, &QToolButton::clicked, this, &TDlgLayers::spareFrameClicked);
    connect(btnGlobalPalette, &QToolButton::clicked, this, &TDlgLayers::globalPaletteClicked);
    // The button triggers the action instead of running the command itself, so it shares the
    // action's enabled state and its project check. The action is looked up by object name and
    // must exist already.
    connect(BtnAddLayer, &QToolButton::clicked, action(QStringLiteral("actionNewAnimationLayer")), &QAction::trigger);
    connect(btnAddImageLayer, &QToolButton::clicked, this, [this] {
        popupMenuNewLayer->popup(btnAddImageLayer->mapToGlobal(QPoint(0, btnAddImageLayer->height())));
    });
    connect(btnDeleteLayer, &QToolButton::clicked, action(QStringLiteral("actionDeleteLayer")), &QAction::trigger);
    connect(BtnEdit, &QToolButton::clicked, action(QStringLiteral("actionEditLayer")), &QAction::trigger);
    connect(BtnLightTableSettings, &QToolButton::clicked, this, [this] {
        if (FProject != nullptr && FDialogs.lightTableSettings)
            FDialogs.lightTableSettings(*FProject);
    });
    connect(btnColorPlaneVisibility, &QToolButton::clicked, this, [this] { planeVisibilityClicked(true); });
    connect(btnAlphaPlaneVisibility, &QToolButton::clicked, this, [this] { planeVisibilityClicked(false); });
    connect(ComboBoxLayerEditSelect, &QComboBox::activated, this, &TDlgLayers::planeEditModeChosen);
}

// Adds an empty page as the second tab, which keeps the warning page at index 2. The control
// pointers of this page stay null until ensureBackgroundControls has run.
void TDlgLayers::createBackgroundPage()
{
    tabSheetBackgroundSettings = new QWidget(pageControl);
    tabSheetBackgroundSettings->setObjectName(QStringLiteral("tabSheetBackgroundSettings"));
    pageControl->addTab(tabSheetBackgroundSettings, QStringLiteral("Background"));
    // Its controls wait for the first project or for the page to be chosen.
    connect(pageControl, &QTabWidget::currentChanged, this, [this] {
        if (pageControl->currentWidget() == tabSheetBackgroundSettings)
            ensureBackgroundControls();
    });
}

// Builds the page's controls once; the first radio button doubles as the mark that this has
// happened. Code that touches the swatches, labels or radio buttons must come after a call of this
// method, as loadDataFromProject does.
void TDlgLayers::ensureBackgroundControls()
{
    if (RadioButtonBackgroundPattern != nullptr)
        return;
    auto* layout = new QGridLayout(tabSheetBackgroundSettings);
    const auto radio = [this](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, tabSheetBackgroundSettings);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    // The three radio buttons share one parent, so Qt treats them as one exclusive group: checking
    // one unchecks the other two.
    RadioButtonBackgroundPattern = radio("RadioButtonBackgroundPattern", QStringLiteral("Transparency Pattern"));
    RadioButtonBackgroundPattern->setChecked(true);
    RadioButtonBackgroundColor = radio("RadioButtonBackgroundColor", QStringLiteral("Color:"));
    RadioButtonBackgroundColorIndex = radio("RadioButtonBackgroundColorIndex", QStringLiteral("Palette Index:"));
    ShapeBackgroundColor =
        ToolButton(tabSheetBackgroundSettings, "ShapeBackgroundColor", QString(),
                   QStringLiteral("Color to be used as Background for all transparent Parts of the Layer"));
    ShapeBackgroundColorIndex =
        ToolButton(tabSheetBackgroundSettings, "ShapeBackgroundColorIndex", QString(),
                   QStringLiteral("Palette Index to be used as Background for all transparent Parts of the Layer"));
    for (QToolButton* shape : {ShapeBackgroundColor, ShapeBackgroundColorIndex})
        shape->setFixedSize(24, 24);
    labelBackgroundColor = new QLabel(tabSheetBackgroundSettings);
    labelBackgroundColor->setObjectName(QStringLiteral("labelBackgroundColor"));
    labelBackgroundColorIndex = new QLabel(tabSheetBackgroundSettings);
    labelBackgroundColorIndex->setObjectName(QStringLiteral("labelBackgroundColorIndex"));
    layout->addWidget(RadioButtonBackgroundPattern, 0, 0, 1, 3);
    layout->addWidget(RadioButtonBackgroundColor, 1, 0);
    layout->addWidget(ShapeBackgroundColor, 1, 1);
    layout->addWidget(labelBackgroundColor, 1, 2);
    layout->addWidget(RadioButtonBackgroundColorIndex, 2, 0);
    layout->addWidget(ShapeBackgroundColorIndex, 2, 1);
    layout->addWidget(labelBackgroundColorIndex, 2, 2);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(2, 1);
    // Made on a shown page, they show at once rather than after the page is painted.
    if (tabSheetBackgroundSettings->isVisible()) {
        // Qt keeps a child hidden when it is added to a parent that is already visible, until show
        // is called on it. Without this loop the page would stay empty when its tab is the one
        // that triggered the building.
        for (QWidget* control : tabSheetBackgroundSettings->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            control->show();
        layout->activate();
    }

    // The clicked signal is used because setChecked does not emit it. Showing a project's stored
    // mode therefore does not count as a choice by the user and does not mark the project as
    // changed.
    connect(RadioButtonBackgroundPattern, &QRadioButton::clicked, this,
            [this] { backgroundModeChosen(lbmTransparencyPattern, true); });
    connect(RadioButtonBackgroundColor, &QRadioButton::clicked, this,
            [this] { backgroundModeChosen(lbmColor, true); });
    connect(RadioButtonBackgroundColorIndex, &QRadioButton::clicked, this,
            [this] { backgroundModeChosen(lbmPaletteIndex, true); });
    connect(ShapeBackgroundColor, &QToolButton::clicked, this, &TDlgLayers::backgroundColorClicked);
    connect(ShapeBackgroundColorIndex, &QToolButton::clicked, this, &TDlgLayers::backgroundColorIndexClicked);
}

// The page exists from the start but its tab stays hidden until updateWarnings has a text to show.
// The fixed index 2 below holds because the layers and background pages are added before this one.
void TDlgLayers::createWarningPage()
{
    tabSheetWarning = new QWidget(pageControl);
    tabSheetWarning->setObjectName(QStringLiteral("tabSheetWarning"));
    auto* layout = new QVBoxLayout(tabSheetWarning);
    labelWarnings = new QLabel(tabSheetWarning);
    labelWarnings->setObjectName(QStringLiteral("labelWarnings"));
    labelWarnings->setWordWrap(true);
    QPalette darkRed = labelWarnings->palette();
    darkRed.setColor(QPalette::WindowText, QColor(128, 0, 0));
    labelWarnings->setPalette(darkRed);
    BtnLoadProjects = new QPushButton(QStringLiteral("Load Projects"), tabSheetWarning);
    BtnLoadProjects->setObjectName(QStringLiteral("BtnLoadProjects"));
    BtnLoadProjects->setToolTip(QStringLiteral("Loads all Projects that are to be displayed but not loaded yet"));
    BtnLoadProjects->hide();
    layout->addWidget(labelWarnings);
    layout->addWidget(BtnLoadProjects, 0, Qt::AlignLeft);
    layout->addStretch();
    pageControl->addTab(tabSheetWarning, QStringLiteral("Warning"));
    pageControl->tabBar()->setTabTextColor(2, Qt::red);
    pageControl->setTabVisible(2, false);
    connect(BtnLoadProjects, &QPushButton::clicked, this, [this] {
        if (FProject == nullptr || ProjectManager() == nullptr)
            return;
        // Loading may settle some of the warnings, so the list and warnings are worked out again
        // right after it, and the views are repainted with the layers that can now be displayed.
        ProjectManager()->loadAdditionalLayerProjects(*FProject);
        redrawListAndWarnings();
        startUpdateTimer();
    });
}

// Creates an action owned by this window and enters it in FActions, where action,
// setActionsEnabled and windowKeys find it. The command receives the project bound at the time of
// triggering, not the one bound when the action was made, and is skipped when there is none.
QAction* TDlgLayers::addAction(const char* name, const QString& caption, std::function<void(TProject&)> command)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    // Limits the shortcut to times when this window or one of its children has the focus. It works
    // only for actions added to the widget, hence the qualified call on the next line; an
    // unqualified addAction would find this class's own method.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QWidget::addAction(item);
    connect(item, &QAction::triggered, this, [this, command = std::move(command)] {
        if (FProject != nullptr)
            command(*FProject);
    });
    FActions.append(item);
    return item;
}

// Searches by object name and returns null for an unknown one. Callers in this class use the
// result without a check, so a name changed in createActions must be changed in updateShortcuts,
// updateTypeActions and the button connections too.
QAction* TDlgLayers::action(const QString& name) const
{
    for (QAction* item : FActions)
        if (item->objectName() == name)
            return item;
    return nullptr;
}

void TDlgLayers::createActions()
{
    // The list does not exist yet when the actions are made. Capturing the window and reading the
    // member at trigger time makes this order possible.
    const auto refreshRows = [this] { FFrameLayerList->updateEntryVisualizations(); };
    QAction* newAnimation = addAction("actionNewAnimationLayer", QStringLiteral("Animation Layer"), [](TProject& p) {
        TLayerUtils::addLayer(p, TProjectLayer::ltMultiFrame);
    });
    QAction* newImage = addAction("actionNewImageLayer", QStringLiteral("Image Layer"), [](TProject& p) {
        TLayerUtils::addLayer(p, TProjectLayer::ltSingleFrame);
    });
    QAction* newGroup = addAction("actionNewLayerGroup", QStringLiteral("Group"), [](TProject& p) {
        TLayerUtils::addLayer(p, TProjectLayer::ltGroup);
    });
    QAction* edit = addAction("actionEditLayer", QStringLiteral("Edit..."), [this](TProject& p) {
        TLayerUtils::editLayerSettings(p, p.layerStack()->activeLayer(), FDialogs.editLayerSettings);
    });
    QAction* remove = addAction("actionDeleteLayer", QStringLiteral("Delete"),
                                [](TProject& p) { TLayerUtils::deleteSelectedLayers(p); });
    QAction* duplicate = addAction("actionDuplicateLayer", QStringLiteral("Duplicate"),
                                   [](TProject& p) { TLayerUtils::duplicateSelectedLayers(p, false); });
    QAction* group = addAction("actionGroupSelected", QStringLiteral("Group selected"),
                               [](TProject& p) { TLayerUtils::groupSelectedLayers(p); });
    QAction* ungroup = addAction("actionUngroupSelected", QStringLiteral("Ungroup selected"), [this](TProject& p) {
        TLayerUtils::ungroupSelectedLayers(p);
        FFrameLayerList->redrawList();
        SendUi(nullptr, {ueActiveFramePixelDisplay});
    });
    ungroup->setToolTip(QStringLiteral("Ungroup selected Layers or Layers of Groups"));
    // Turns one of the stack's selection methods into a command: it calls that method on the bound
    // project's stack and then refreshes the rows. The inner lambda keeps its own copies of the
    // method pointer and of refreshRows, as both outlive this function only that way.
    const auto selection = [refreshRows](void (TProjectLayerStack::*select)()) {
        return [refreshRows, select](TProject& p) {
            (p.layerStack()->*select)();
            refreshRows();
        };
    };
    QAction* selectAll =
        addAction("actionSelectAllLayers", QStringLiteral("Select all"), selection(&TProjectLayerStack::selectAll));
    QAction* selectCurrent = addAction("actionSelectCurrentLayerOnly", QStringLiteral("Select current"),
                                       selection(&TProjectLayerStack::selectNone));
    QAction* selectVisible = addAction("actionSelectVisibleLayers", QStringLiteral("Select visible"),
                                       selection(&TProjectLayerStack::selectVisible));
    QAction* selectLocked = addAction("actionSelectLockedLayers", QStringLiteral("Select locked"),
                                      selection(&TProjectLayerStack::selectLocked));
    QAction* invert = addAction("actionInvertLayerSelection", QStringLiteral("Invert Selection"),
                                selection(&TProjectLayerStack::invertSelection));
    QAction* effectSettings = addAction("actionEditEffectSettings", QStringLiteral("Effect Settings..."),
                                        [this](TProject& p) { editEffectSettings(p); });
    QAction* flatten = addAction("actionFlattenEffects", QStringLiteral("Flatten Effects"),
                                 [this](TProject& p) { flattenEffects(p); });
    QAction* mergeDownItem =
        addAction("actionMergeDown", QStringLiteral("Merge down"), [this](TProject& p) { mergeDown(p); });
    QAction* mergeSelected = addAction("actionMergeSelected", QStringLiteral("Merge selected"),
                                       [](TProject& p) { TLayerUtils::mergeSelected(p); });
    QAction* toAnimation = addAction("actionTurnIntoAnimation", QStringLiteral("Turn into Animation"),
                                     [this](TProject& p) { turnInto(p, true); });
    QAction* toImage = addAction("actionTurnIntoImage", QStringLiteral("Turn into Image"),
                                 [this](TProject& p) { turnInto(p, false); });

    popupMenuLayerEntries = new QMenu(this);
    popupMenuLayerEntries->setObjectName(QStringLiteral("popupMenuLayerEntries"));
    QMenu* newMenu = popupMenuLayerEntries->addMenu(QStringLiteral("New"));
    newMenu->addActions({newAnimation, newImage, newGroup});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({edit, remove, duplicate});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({group, ungroup});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({selectAll, selectCurrent, selectVisible, selectLocked, invert});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({effectSettings, flatten});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({mergeDownItem, mergeSelected});
    popupMenuLayerEntries->addSeparator();
    popupMenuLayerEntries->addActions({toAnimation, toImage});

    popupMenuNewLayer = new QMenu(this);
    popupMenuNewLayer->setObjectName(QStringLiteral("popupMenuNewLayer"));
    popupMenuNewLayer->addAction(newAnimation);
    // The same command appears here under another caption, so it needs an action of its own that
    // passes the click on to newImage. This extra action is not in FActions and is not disabled
    // with the others; the project check inside newImage's command covers the case without a
    // project.
    QAction* staticImage = popupMenuNewLayer->addAction(QStringLiteral("Static Image Layer"));
    connect(staticImage, &QAction::triggered, newImage, &QAction::trigger);
    popupMenuNewLayer->addAction(newGroup);

    // Which entries apply depends on the active layer, so they are worked out again just before
    // either menu opens.
    for (QMenu* menu : {popupMenuLayerEntries, popupMenuNewLayer})
        connect(menu, &QMenu::aboutToShow, this, &TDlgLayers::updateTypeActions);
}

// Rebuilds everything after the fixed first entry, "Normal". With 25 modes and 6 separators the
// list ends up with 32 entries, within the 50 the box shows without scrolling. Separators take up
// indexes too: the first sits at 1, "darken" at 2 and "brighten" at 7, so modes have to be found
// by their id and not by a computed position. The selection is lost on the way, and the caller
// must show the layer's mode again.
void TDlgLayers::fillBlendModeList()
{
    const QSignalBlocker block(comboBoxBlendMode);
    while (comboBoxBlendMode->count() > 1)
        comboBoxBlendMode->removeItem(1);
    const TColorBlendManager* manager = GetColorBlendManager();
    for (const auto& group : BlendModeGroups) {
        comboBoxBlendMode->addItem(BlendSeparator);
        for (const char* id : group) {
            // Rows with fewer than seven names are padded with null pointers, which end the group
            // early. The full row has no such end mark and stops at the array's bound.
            if (id == nullptr)
                break;
            // The manager's own title is preferred; if there is no manager or it does not know the
            // id, the title comes from the text table under the id's key. The id is stored as item
            // data either way.
            TColorBlend* mode =
                manager != nullptr ? manager->getTrueColorBlendMode(QString::fromLatin1(id)) : nullptr;
            const QString title = mode != nullptr ? mode->title()
                                                  : GetText(QStringLiteral("STRING_CONST.layers.blendMode.")
                                                            + QString::fromLatin1(id));
            comboBoxBlendMode->addItem(title, QString::fromLatin1(id));
        }
    }
}

// Switches all registered actions alike, without regard to the active layer. After enabling,
// updateTypeActions has to run to disable again what does not fit that layer.
void TDlgLayers::setActionsEnabled(bool enabled)
{
    for (QAction* item : FActions)
        item->setEnabled(enabled);
}

void TDlgLayers::updateShortcuts()
{
    // Pairs an action's object name with the name under which its key is kept in the shortcut
    // table. Actions not listed here get no key.
    static const std::pair<const char*, const char*> Keys[] = {
        {"actionDeleteLayer", "shortCutDeleteLayer"},
        {"actionDuplicateLayer", "miDuplicateLayer"},
        {"actionGroupSelected", "shortCutGroupSelectedLayers"},
        {"actionUngroupSelected", "shortCutUngroupSelectedLayers"},
        {"actionSelectAllLayers", "shortCutSelectAllLayers"},
        {"actionSelectCurrentLayerOnly", "shortCutSelectCurrentLayerOnly"},
        {"actionSelectVisibleLayers", "shortCutSelectVisibleLayers"},
        {"actionSelectLockedLayers", "shortCutSelectLockedLayers"},
        {"actionInvertLayerSelection", "shortCutInvertLayerSelection"},
        {"actionMergeDown", "miMergeLayerDown"},
        {"actionMergeSelected", "miMergeSelectedLayers"},
    };
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    for (const auto& [actionName, commandName] : Keys) {
        QAction* item = action(QString::fromLatin1(actionName));
        const TKeyboardShortcut found =
            table != nullptr ? table->findByName(QString::fromLatin1(commandName)) : TKeyboardShortcut{};
        // An entry that is not found clears the key instead of leaving the old one, so a shortcut
        // removed by the user stops working at the next update.
        item->setShortcut(found.index >= 0 ? KeySequenceFromShortCut(found.shortCut) : QKeySequence());
    }
}

void TDlgLayers::installEventHandler()
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Decides which events reach the second callback. The test on the sender breaks a loop:
    // selectedLayerChanged itself sends ueLayerSelection, and without the test that event would
    // call selectedLayerChanged again without end.
    handler->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) {
        if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
            const TUiUpdateElementsSet elements = update->elements();
            return update->sender() != this
                   && (elements.contains(ueQuickSigns) || elements.contains(uePixelSelectionChanged)
                       || elements.contains(ueLayers) || elements.contains(ueLayerSelection)
                       || elements.contains(ueColorPalettes));
        }
        if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event))
            return projectEvent->elements().contains(peProjectChanging)
                   || projectEvent->elements().contains(peProjectChanged);
        return dynamic_cast<const TLayerModificationEvent*>(&event) != nullptr
               || dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        // The two tests are separate and in this order, so an event carrying both flags first
        // releases the old project and then binds the new one.
        if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
            // A project about to be left or closed: its open edit is recorded
            // while the project still exists, and the window lets go of it.
            if (projectEvent->elements().contains(peProjectChanging) && projectEvent->project() == FProject)
                loadDataFromProject(nullptr, false);
            if (projectEvent->elements().contains(peProjectChanged))
                loadDataFromProject(projectEvent->project(), true);
            return;
        }
        if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
            const TUiUpdateElementsSet elements = update->elements();
            // A layer update reloads everything, the selection included, so the cheaper selection
            // branch is used only when ueLayers is absent. The reload takes the current project,
            // which need not be the one bound so far, and scrolls to the active layer unless
            // ueLayersNoFocus is set.
            if (elements.contains(ueLayers)) {
                loadDataFromProject(CurrentProject, !elements.contains(ueLayersNoFocus));
            } else if (elements.contains(ueLayerSelection) && FProject != nullptr) {
                // The updates this call sends name the window as sender and are filtered out
                // above, so they do not come back here.
                selectedLayerChanged(FProject->layerStack()->activeLayer());
                FFrameLayerList->scrollToActiveLayer();
            }
            if (elements.contains(ueQuickSigns) || elements.contains(uePixelSelectionChanged))
                updateStateButtons();
            if (elements.contains(ueColorPalettes)) {
                // A palette change alters the colour behind the background's index although the
                // index stays the same, so the swatch has to be looked up again.
                showBackgroundColorIndex();
                updateStateButtons();
            }
            return;
        }
        if (const auto* modification = dynamic_cast<const TLayerModificationEvent*>(&event)) {
            if (FProject == nullptr || modification->project() != FProject)
                return;
            // A plain modification leaves the set of rows as it is, and refreshing them is enough.
            // Other kinds of change can add, remove or move layers, for which the rows are built
            // anew.
            if (modification->modificationType() == lmModified)
                FFrameLayerList->updateEntryVisualizations();
            else
                FFrameLayerList->redrawList();
            showLayerBlendMode(FProject->layerStack()->activeLayer());
            showLayerOpacity(FProject->layerStack()->activeLayer());
            updateWarnings();
            return;
        }
        // With the other accepted event types handled above, what is left is a change of the
        // shortcut definitions.
        updateShortcuts();
    };
    // The queue owns the handler from here on. The pointer is kept so that the destructor can have
    // it removed.
    FEventHandler = queue->addHandler(std::move(handler));
}

// --- Binding and refreshing --------------------------------------------------------------------

void TDlgLayers::loadDataFromProject(TProject* project, bool focusActiveLayer)
{
    // An open opacity edit belongs to the project it was made on.
    if (FOpacityEdit.isOpen() && FOpacityEdit.project() != project) {
        // This has to happen before FProject is replaced. A reload of the same project does not
        // come in here, so a layer update that arrives while the user is still changing the
        // opacity does not cut the edit in two.
        timerFinalizeOpacityChange->stop();
        finalizeOpacityChange();
    }
    FProject = project;
    if (project == nullptr) {
        FFrameLayerList->initialize(nullptr);
        labelWarnings->clear();
        labelWarnings->hide();
        pageControl->setTabVisible(pageControl->indexOf(tabSheetWarning), false);
        // Without a project the window keeps its controls, but the actions are off and the slots
        // return at their null checks.
        setActionsEnabled(false);
        return;
    }
    // Enables all actions as a starting point; updateTypeActions further down takes back those
    // that do not suit the active layer.
    setActionsEnabled(true);
    FFrameLayerList->onLayerSettingsChanged = [this](TProjectLayer* layer) { layerSettingsChanged(layer); };
    FFrameLayerList->onSelectedLayerChanged = [this](TProjectLayer* layer) { selectedLayerChanged(layer); };
    FFrameLayerList->onRenderingRequired = [this] { startUpdateTimer(); };
    FFrameLayerList->entryPopupMenu = popupMenuLayerEntries;
    FFrameLayerList->initialize(project);
    redrawListAndWarnings();

    TProjectLayerStack& stack = *project->layerStack();
    // Must come before the swatches and radio buttons are filled in, as their pointers may still
    // be null at the first project.
    ensureBackgroundControls();
    showBackgroundColorIndex();
    showBackgroundColor();
    {
        const QSignalBlocker a(RadioButtonBackgroundPattern);
        const QSignalBlocker b(RadioButtonBackgroundColor);
        const QSignalBlocker c(RadioButtonBackgroundColorIndex);
        if (stack.backGroundMode == lbmColor)
            RadioButtonBackgroundColor->setChecked(true);
        else if (stack.backGroundMode == lbmPaletteIndex)
            RadioButtonBackgroundColorIndex->setChecked(true);
        else
            RadioButtonBackgroundPattern->setChecked(true);
    }
    // Without an alpha plane there is nothing to choose between, so the plane visibility buttons
    // and the edit mode box are hidden.
    const bool alpha = project->isAlphaEnabled();
    btnColorPlaneVisibility->setVisible(alpha);
    btnAlphaPlaneVisibility->setVisible(alpha);
    ComboBoxLayerEditSelect->setVisible(alpha);
    updatePlaneControls();
    updateStateButtons();
    showLayerBlendMode(stack.activeLayer());
    showLayerOpacity(stack.activeLayer());
    updateTypeActions();
    if (focusActiveLayer)
        FFrameLayerList->scrollToActiveLayer();
}

void TDlgLayers::redrawListAndWarnings()
{
    FFrameLayerList->redrawList();
    updateWarnings();
}

void TDlgLayers::showLayerOpacity(const TProjectLayer* layer)
{
    // Without the blocker, showing a layer's value would run opacityChanged, which would open an
    // edit, apply the value and mark the project as changed.
    const QSignalBlocker block(spinEditOpacity);
    spinEditOpacity->setValue(layer != nullptr ? layer->opacity : 100);
}

void TDlgLayers::showLayerBlendMode(const TProjectLayer* layer)
{
    const QSignalBlocker block(comboBoxBlendMode);
    if (layer == nullptr || !layer->hasBlendMode()) {
        // No layer, or one without a blend mode, is shown as "Normal", the fixed first entry.
        comboBoxBlendMode->setCurrentIndex(0);
        return;
    }
    const int index = comboBoxBlendMode->findData(layer->blendModeId());
    if (index > 0)
        comboBoxBlendMode->setCurrentIndex(index);
}

// Brings the buttons and the box back to what the stack says. This matters after a click too,
// since a checkable button flips itself even when the stack kept its state.
void TDlgLayers::updatePlaneControls()
{
    if (FProject == nullptr)
        return;
    const TProjectLayerStack& stack = *FProject->layerStack();
    btnColorPlaneVisibility->setChecked(stack.isPlaneVisible(fctIndexedColor));
    btnAlphaPlaneVisibility->setChecked(stack.isPlaneVisible(fctAlpha));
    const QSignalBlocker block(ComboBoxLayerEditSelect);
    switch (stack.planeEditMode()) {
    case pemColorAndAlpha: ComboBoxLayerEditSelect->setCurrentIndex(0); break;
    case pemColorOnly: ComboBoxLayerEditSelect->setCurrentIndex(1); break;
    default: ComboBoxLayerEditSelect->setCurrentIndex(2); break;
    }
}

void TDlgLayers::updateStateButtons()
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    // Sets the pressed state and the hint that belongs to it. For the stencil button in pressed
    // state the key becomes STRING_CONST.dlgLayers.stencilIcon.on.hint, otherwise it ends in
    // .off.hint, so both texts must exist for each key used below.
    const auto show = [](QToolButton* button, bool down, const char* hintKey) {
        button->setChecked(down);
        button->setToolTip(GetText(QStringLiteral("STRING_CONST.dlgLayers.") + QString::fromLatin1(hintKey)
                                   + (down ? QStringLiteral(".on.hint") : QStringLiteral(".off.hint"))));
    };
    // The button looks pressed only if there is a stencil, it is enabled and the pixel selection
    // is on.
    const bool stencil = FProject->stencil() != nullptr && FProject->stencil()->isEnabled(true)
                         && FProject->isPixelSelectionEnabled();
    show(btnStencil, stencil, "stencilIcon");
    show(btnGlobalPalette, stack.isLayerColorPalettesEqual(), "globalPaletteIcon");
    show(btnAlphaPlane, FProject->isAlphaEnabled(), "alphaPlaneIcon");
    show(btnSpareFrame, FProject->spareFrame() != nullptr, "spareFrameIcon");
}

void TDlgLayers::showBackgroundColorIndex()
{
    if (FProject == nullptr)
        return;
    // Limits the index to the table's 256 entries before it is used for the lookup, so a stored
    // 300 is shown as 255. The stored value itself is left alone. Without a colour table the
    // swatch shows 0, which is black.
    const int32_t index = std::clamp(FProject->layerStack()->backgroundColorIndex, 0, 255);
    const TRGBTable8* table = ActiveColorTable(*FProject);
    ShowSwatchColor(ShapeBackgroundColorIndex, table != nullptr ? EntryRgb((*table)[static_cast<size_t>(index)]) : 0);
    labelBackgroundColorIndex->setText(QString::number(index));
}

void TDlgLayers::showBackgroundColor()
{
    if (FProject == nullptr)
        return;
    // Drops whatever lies above the 24 colour bits. The label then shows six hex digits with
    // leading zeros: the value 255 appears as 0000FF.
    const uint32_t rgb = FProject->layerStack()->backgroundColor & 0xFFFFFFu;
    ShowSwatchColor(ShapeBackgroundColor, rgb);
    labelBackgroundColor->setText(QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper());
}

void TDlgLayers::updateWarnings()
{
    if (FProject == nullptr)
        return;
    bool projectsNotLoaded = false;
    // Besides the text, the call reports through its second argument whether projects still have
    // to be loaded, which decides if the load button is offered.
    const QString text = LayerWarnings(*FProject, projectsNotLoaded);
    BtnLoadProjects->setVisible(projectsNotLoaded);
    labelWarnings->setText(text);
    labelWarnings->setVisible(!text.isEmpty());
    const int warningPage = pageControl->indexOf(tabSheetWarning);
    // Moves to the layers page before the warning tab disappears, so the user lands on a known
    // page and not on whichever one Qt would pick.
    if (text.isEmpty() && pageControl->currentIndex() == warningPage)
        pageControl->setCurrentWidget(tabSheetLayers);
    pageControl->setTabVisible(warningPage, !text.isEmpty());
}

void TDlgLayers::startUpdateTimer()
{
    // Starting a running QTimer restarts its interval, so the repaint keeps being put off while
    // changes follow closely on one another.
    UpdateTimer->start();
}

// The common end of changes to a layer's settings: it marks the project unsaved, tells the other
// listeners and schedules the repaint. A null layer means the change is not tied to one row, and
// the whole list is redrawn.
void TDlgLayers::layerSettingsChanged(TProjectLayer* layer)
{
    if (FProject == nullptr)
        return;
    if (layer == nullptr)
        FFrameLayerList->redrawList();
    FProject->setUnsavedChanges(true);
    SendUi(this, {ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueColorPalettes});
    // This event carries no sender, so the window's own handler receives it as well and refreshes
    // the rows along with the active layer's blend mode and opacity.
    SendEvent(std::make_unique<TLayerModificationEvent>(FProject, layer, lmModified));
    if (layer != nullptr) {
        showLayerBlendMode(layer);
        showLayerOpacity(layer);
    }
    startUpdateTimer();
    updateWarnings();
}

void TDlgLayers::selectedLayerChanged(TProjectLayer* layer)
{
    if (FProject == nullptr)
        return;
    // The field shows another layer now: an edit of the previous one ends here.
    if (FOpacityEdit.isOpen()) {
        // The open edit is recorded before showLayerOpacity puts the new layer's value into the
        // field. Left open, it would take in the next change, which is meant for a different
        // layer.
        timerFinalizeOpacityChange->stop();
        finalizeOpacityChange();
    }
    updateWarnings();
    startUpdateTimer();
    showLayerOpacity(layer);
    showLayerBlendMode(layer);
    showBackgroundColorIndex();
    FFrameLayerList->updateEntryVisualizations();
    // Sent with this window as sender. The set contains ueLayers and ueLayerSelection, both of
    // which the window's handler would otherwise answer with another reload or another call of
    // this method.
    SendUi(this, {ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueLayers,
                  ueLayerSelection, ueColorPalettes});
    updateTypeActions();
}

// Adapts the actions to the active layer; without a project or an active layer the tests all fail.
// Merging down needs frames in both the layer and its next one, the same condition mergeDown
// checks.
void TDlgLayers::updateTypeActions()
{
    const TProjectLayer* active = FProject != nullptr ? FProject->layerStack()->activeLayer() : nullptr;
    const TProjectLayer* below = active != nullptr ? FProject->layerStack()->getNextLayer(active) : nullptr;
    action(QStringLiteral("actionMergeDown"))
        ->setEnabled(active != nullptr && active->hasFrames() && below != nullptr && below->hasFrames());
    const bool effects = active != nullptr && active->supportsEffects();
    action(QStringLiteral("actionEditEffectSettings"))->setEnabled(effects);
    action(QStringLiteral("actionFlattenEffects"))->setEnabled(effects);
    const bool single = active != nullptr && active->layerType() == TProjectLayer::ltSingleFrame;
    const bool multi = active != nullptr && active->layerType() == TProjectLayer::ltMultiFrame;
    // These two are hidden, not greyed out. A layer has one type, so at most one of them shows,
    // and for a group neither does.
    action(QStringLiteral("actionTurnIntoAnimation"))->setVisible(single);
    action(QStringLiteral("actionTurnIntoImage"))->setVisible(multi);
}

// --- Window events -------------------------------------------------------------------------------

void TDlgLayers::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    // The window opens on the layers page whichever page was in front when it was hidden.
    pageControl->setCurrentWidget(tabSheetLayers);
    // The blend modes have to be in the box before the project is loaded, because showing a
    // layer's mode means finding its id among the entries.
    fillBlendModeList();
    // Binds the current project afresh on showing, so the window does not depend on the project it
    // held before.
    loadDataFromProject(CurrentProject, true);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(true);
}

void TDlgLayers::hideEvent(QHideEvent* event)
{
    TToolingForm::hideEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(false);
}

void TDlgLayers::formActivate()
{
    TToolingForm::formActivate();
    // Looks at the warnings again when the window is activated, as what they depend on may have
    // changed in the meantime.
    if (FProject != nullptr)
        updateWarnings();
    if (onFormActivate)
        onFormActivate();
}

QList<uint16_t> TDlgLayers::windowKeys() const
{
    QList<uint16_t> keys;
    // Actions without a key yield 0 and are left out, so the result holds just the key codes in
    // use.
    for (const QAction* item : FActions)
        if (const uint16_t key = ShortCutFromKeySequence(item->shortcut()); key != 0)
            keys.append(key);
    return keys;
}

void TDlgLayers::processMouseWheel(int wheelDelta)
{
    // A negative delta moves by +20 and a positive one by -20, however large the delta is.
    FFrameLayerList->scrollBy(wheelDelta <= 0 ? WheelStep : -WheelStep);
}

void TDlgLayers::wheelEvent(QWheelEvent* event)
{
    // Reduces the wheel's angle to its direction, so an angle of -120 and one of -15 both move the
    // list by one step.
    processMouseWheel(event->angleDelta().y() < 0 ? -1 : 1);
    event->accept();
}

bool TDlgLayers::eventFilter(QObject* watched, QEvent* event)
{
    // Opens the edit as the field receives the focus, so the values before the first keystroke are
    // on hand for the undo step. The event is only observed here and still goes on to the base
    // class. Changes that come without the focus are covered by opacityChanged, which opens an
    // edit itself.
    if (watched == spinEditOpacity && event->type() == QEvent::FocusIn && FProject != nullptr)
        FOpacityEdit.save(*FProject);
    return TToolingForm::eventFilter(watched, event);
}

// --- Blend mode and opacity ----------------------------------------------------------------------

void TDlgLayers::blendModeChosen(int index)
{
    if (FProject == nullptr)
        return;
    const QVariant data = comboBoxBlendMode->itemData(index);
    if (index != 0 && !data.isValid())
        return; // a separator
    // "Normal" is stored as an empty id. Separators have been turned away above, so any other
    // index carries a real id.
    const QString id = index == 0 ? QString() : data.toString();
    if (index == 0) {
        const QSignalBlocker block(comboBoxBlendMode);
        comboBoxBlendMode->setCurrentIndex(0);
    }
    TProjectLayerStack& stack = *FProject->layerStack();
    TProjectLayer::TLayerTypes withFrames;
    withFrames.include(TProjectLayer::ltMultiFrame);
    withFrames.include(TProjectLayer::ltSingleFrame);
    // The choice applies to the selected layers, not just the active one. The type set leaves out
    // groups, as they are neither animation nor image layers.
    const TProjectLayerList targets = stack.getLayers(flsSelected, withFrames, {});
    if (TOperationHistory* history = TOperationHistory::of(*FProject)) {
        // Gathers the changes to several layers into one undo step. The result tells whether this
        // call opened the combined operation; if one was already open, it belongs to a caller
        // further up and must not be closed here.
        const bool opened = history->openCombinedOperation();
        for (TProjectLayer* layer : targets) {
            if (layer->blendModeId() == id)
                continue;
            auto operation = std::make_unique<TLayerOperation>(history, QString(), layer, lotChangeSettings);
            // The old settings are stored before the layer is changed, since undo needs the state
            // from before. If storing fails, the layer is skipped, so no change is made that could
            // not be undone.
            if (!operation->store())
                continue;
            history->append(std::move(operation));
            layer->setBlendModeId(id);
        }
        if (opened)
            history->closeCombinedOperation();
    }
    FFrameLayerList->updateEntryVisualizations();
    FProject->setUnsavedChanges(true);
    startUpdateTimer();
}

// Runs for each step of typing or dragging. It applies the value at once but puts off the undo
// record: going from 100 over 80 to 60, with pauses shorter than the record delay, leaves one
// record instead of two.
void TDlgLayers::opacityChanged(int value)
{
    if (FProject == nullptr)
        return;
    // Stopped first so that the timer cannot close the edit while this change is being applied; it
    // is started again at the end.
    timerFinalizeOpacityChange->stop();
    if (!FOpacityEdit.isOpen())
        FOpacityEdit.save(*FProject);
    const int32_t opacity = FOpacityEdit.apply(*FProject, value);
    // The edit may settle on another value than the one asked for. The field is then corrected,
    // with its signals blocked so that the correction does not count as a further change.
    if (opacity != value) {
        const QSignalBlocker block(spinEditOpacity);
        spinEditOpacity->setValue(opacity);
    }
    FProject->setUnsavedChanges(true);
    // Opacity shows in the rows' info lines only.
    FFrameLayerList->updateEntryAdditionalInfos();
    startUpdateTimer();
    timerFinalizeOpacityChange->start();
}

void TDlgLayers::finalizeOpacityChange()
{
    // Callers may get here before the timer has run out; stopping it keeps the same edit from
    // being finished a second time.
    timerFinalizeOpacityChange->stop();
    FOpacityEdit.record();
}

// --- Transparency and project state ----------------------------------------------------------------

void TDlgLayers::layerTransparencyClicked()
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    // A transparent colour is a palette index. If the layers' palettes differ, the same index can
    // mean a different colour in each, and if their transparent colours differ, the existing
    // choices will be overwritten. In both cases the user is asked first.
    if (!stack.isLayerColorPalettesEqual() || !stack.isLayerTransparentColorsEqual(flsAll)) {
        const QString question = QStringLiteral(
            "STRING_CONST.layers.warning.applyingTransparentColorToAllLayersThoughHavingDifferences");
        if (AskUser(question, mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
    }
    // The picker shows the active layer's colours, although the chosen index goes to all layers.
    const TRGBTable8* table = ActiveColorTable(*FProject);
    if (table == nullptr)
        return;
    TDlgBasicColorPalette picker(this);
    picker.palette = *table;
    picker.move(btnLayerTransparency->mapToGlobal(QPoint(0, btnLayerTransparency->height())));
    if (picker.exec() != mrOk)
        return;
    if (TOperationHistory* history = TOperationHistory::of(*FProject)) {
        const bool opened = history->openCombinedOperation();
        // Runs over the whole stack regardless of the selection. As with the blend mode, the old
        // settings are stored first, and a layer whose settings cannot be stored keeps its colour.
        for (TProjectLayer* layer : stack.layers()) {
            auto operation = std::make_unique<TLayerOperation>(history, QString(), layer, lotChangeSettings);
            if (!operation->store())
                continue;
            history->append(std::move(operation));
            layer->setTransparentColor(picker.colorIndex);
        }
        if (opened)
            history->closeCombinedOperation();
    }
    FProject->setUnsavedChanges(true);
    FFrameLayerList->updateEntryVisualizations();
    updateWarnings();
    startUpdateTimer();
}

void TDlgLayers::alphaPlaneClicked()
{
    if (FProject != nullptr)
        ToggleAlphaPlane(*FProject);
    // The project is tested again because an event handled during the toggle could have made the
    // window let go of it. The button takes its state from the project, so it is right even if the
    // toggle changed nothing.
    if (FProject != nullptr)
        btnAlphaPlane->setChecked(FProject->isAlphaEnabled());
}

void TDlgLayers::stencilClicked()
{
    if (FProject == nullptr)
        return;
    // An active pixel selection is switched off first, whether or not a stencil exists. Only with
    // no selection active does the click turn the stencil into one.
    if (FProject->isPixelSelectionEnabled()) {
        FProject->enablePixelSelection(false);
        TOperationUtil::saveSimpleOperation(*FProject, sotDisableMask, -1, -1, nullptr);
    } else if (FProject->stencil() == nullptr || FProject->stencil()->isEmpty()) {
        AskUser(QStringLiteral("STRING_CONST.general.hint.noStencilDefined"), mtError, {mbOK});
        // The click has already pressed the button, so it is released again when there is no
        // stencil to apply.
        btnStencil->setChecked(false);
        return;
    } else {
        FProject->applyStencilToMask();
    }
    SendUi(nullptr, {ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay});
    updateStateButtons();
}

void TDlgLayers::spareFrameClicked()
{
    if (FProject == nullptr)
        return;
    // The first click stores a copy of the frame as the spare frame; once there is one, further
    // clicks swap the two. The button stays pressed for as long as a spare frame exists, which is
    // why its state is read back below.
    if (FProject->spareFrame() != nullptr)
        SwapWithSpareFrame(*FProject);
    else
        CopyFrameToSpareFrame(*FProject);
    updateStateButtons();
}

void TDlgLayers::globalPaletteClicked()
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    // Tile mapping needs the shared palette, so the button is held down. The click has already
    // flipped it: finding it unchecked means the user tried to switch the shared palette off, and
    // only then is the message shown.
    if (FProject->isTileMappingEnabled()) {
        if (!btnGlobalPalette->isChecked())
            AskUser(QStringLiteral("STRING_CONST.tileMapping.info.globalPaletteRequired"), mtInformation,
                    {mbOK});
        btnGlobalPalette->setChecked(true);
        return;
    }
    if (btnGlobalPalette->isChecked()) {
        // The flag is asked first and the palettes are compared only if it is not set. The colours
        // are reduced to a common palette only when the comparison finds real differences.
        if (!stack.isLayerColorPalettesEqual() && !stack.scanIfLayerColorPalettesEqual())
            ReduceColors(*FProject, flsAll, 1, stack.frameCount(), false, false, false);
        // The palettes are compared again instead of assuming success, so if they still differ
        // after the reduction, the flag stays off and the button is released.
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
        btnGlobalPalette->setChecked(stack.isLayerColorPalettesEqual());
        SendUi(nullptr, {ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes, ueQuickSigns, ueLayers});
        return;
    }
    // A single layer has nothing to differ from, so the shared palette cannot be switched off and
    // the button is pressed again.
    if (stack.count() == 1) {
        AskUser(QStringLiteral("STRING_CONST.layers.hint.singleLayer.globalPalette.switchoff"), mtInformation,
                {mbOK});
        btnGlobalPalette->setChecked(true);
        return;
    }
    // Switching off takes no more than clearing the flag; this method converts no colours for it.
    stack.setLayerColorPalettesEqual(false);
}

void TDlgLayers::planeVisibilityClicked(bool colorPlane)
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    const TFrameContainerType plane = colorPlane ? fctIndexedColor : fctAlpha;
    const TFrameContainerType other = colorPlane ? fctAlpha : fctIndexedColor;
    // Works on a copy of the set and writes it back. With both planes visible, a click on colour
    // leaves alpha alone; a click on alpha then changes nothing, and updatePlaneControls presses
    // its button again.
    TPlaneTypeSet visible = stack.visiblePlanes();
    // The last visible plane stays visible.
    if (!visible.contains(plane))
        visible.include(plane);
    else if (visible.contains(other))
        visible.exclude(plane);
    stack.setVisiblePlanes(visible);
    updatePlaneControls();
    SendUi(nullptr, {ueActiveFramePixelDisplay, uePlaneEditModeChanged, ueColorPalettes});
}

void TDlgLayers::planeEditModeChosen(int index)
{
    if (FProject == nullptr)
        return;
    // Must follow the order of the entries in ComboBoxLayerEditSelect. The clamp keeps the lookup
    // inside the three modes for any index.
    const TPlaneEditMode modes[] = {pemColorAndAlpha, pemColorOnly, pemAlphaOnly};
    FProject->layerStack()->setPlaneEditMode(modes[std::clamp(index, 0, 2)]);
    updatePlaneControls();
    SendUi(nullptr, {ueActiveFramePixelDisplay, uePlaneEditModeChanged, ueColorPalettes});
}

// --- Background ---------------------------------------------------------------------------------

void TDlgLayers::backgroundModeChosen(int mode, bool byClick)
{
    if (FProject == nullptr)
        return;
    FProject->layerStack()->backGroundMode = static_cast<TLayerBackgroundMode>(mode);
    FProject->setUnsavedChanges(true);
    startUpdateTimer();
    // The two colour methods pass false because they send this update themselves, after they have
    // refreshed their swatch; passing true there would send it twice.
    if (byClick)
        SendUi(nullptr, {ueBrushContainer});
}

void TDlgLayers::backgroundColorClicked()
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    uint32_t rgb = stack.backgroundColor & 0xFFFFFFu;
    // The picker works on the local copy, so cancelling leaves the stack's colour untouched.
    if (!TColorDialogUtil::selectColor(rgb))
        return;
    stack.backgroundColor = rgb;
    {
        // Picking a colour also chooses the colour mode, so the matching radio button is checked.
        // The mode itself is set by the call below, since checking the button from code does not
        // emit clicked.
        const QSignalBlocker block(RadioButtonBackgroundColor);
        RadioButtonBackgroundColor->setChecked(true);
    }
    backgroundModeChosen(lbmColor, false);
    showBackgroundColor();
    SendUi(nullptr, {ueBrushContainer});
}

void TDlgLayers::backgroundColorIndexClicked()
{
    if (FProject == nullptr)
        return;
    TProjectLayerStack& stack = *FProject->layerStack();
    const TRGBTable8* table = ActiveColorTable(*FProject);
    if (table == nullptr)
        return;
    // Clamped before the cast, because the cast alone would wrap round: 300 would become 44, while
    // the clamp makes it 255, the same entry the swatch shows.
    uint8_t index = static_cast<uint8_t>(std::clamp(stack.backgroundColorIndex, 0, 255));
    if (!TColorDialogUtil::selectColorPaletteEntry(ShapeBackgroundColorIndex, *table, index))
        return;
    stack.backgroundColorIndex = index;
    {
        const QSignalBlocker block(RadioButtonBackgroundColorIndex);
        RadioButtonBackgroundColorIndex->setChecked(true);
    }
    // A picked entry also selects the palette index mode, in the same way as a picked colour
    // selects the colour mode.
    backgroundModeChosen(lbmPaletteIndex, false);
    showBackgroundColorIndex();
    SendUi(nullptr, {ueBrushContainer});
}

// --- Layer commands with window-side checks ------------------------------------------------------

void TDlgLayers::mergeDown(TProject& project)
{
    // Repeats the test from updateTypeActions, as a shortcut can trigger the action without the
    // menu having opened and brought the enabled state up to date.
    TProjectLayer* active = project.layerStack()->activeLayer();
    const TProjectLayer* below = active != nullptr ? project.layerStack()->getNextLayer(active) : nullptr;
    if (active != nullptr && active->hasFrames() && below != nullptr && below->hasFrames())
        TLayerUtils::mergeDown(project, active);
}

void TDlgLayers::turnInto(TProject& project, bool animation)
{
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* active = stack.activeLayer();
    if (active == nullptr)
        return;
    // The command used below toggles between the two types. Checking the starting type makes sure
    // it goes in the direction asked for; an image layer told to become an image is left as it is.
    const TProjectLayer::TLayerType from = animation ? TProjectLayer::ltSingleFrame : TProjectLayer::ltMultiFrame;
    if (active->layerType() != from)
        return;
    // The last animation layer may not become an image, so the project keeps at least one. The
    // opposite direction needs no such check.
    if (!animation && stack.getNumberOfAnimationLayers() == 1) {
        AskUser(QStringLiteral("STRING_CONST.layers.error.canNotTurnLastAnimationLayerIntoImage"), mtError,
                {mbOK});
        return;
    }
    TLayerUtils::toggleImageAnimationLayerType(project, active);
    layerSettingsChanged(active);
    // The layer may have no row in the list, so the result is tested before use.
    if (TFrameLayerListEntry* row = FFrameLayerList->findEntry(active))
        row->updateVisualization();
}

void TDlgLayers::editEffectSettings(TProject& project)
{
    TProjectLayer* active = project.layerStack()->activeLayer();
    // Besides a layer that supports effects this needs the dialog callback, which stays empty
    // until setDialogs has supplied it.
    if (active == nullptr || !active->supportsEffects() || !FDialogs.editLayerEffects)
        return;
    // Cancelled, the dialog has put everything back: nothing to mark.
    if (FDialogs.editLayerEffects(project, *active))
        layerSettingsChanged(nullptr);
}

void TDlgLayers::flattenEffects(TProject& project)
{
    TProjectLayer* active = project.layerStack()->activeLayer();
    if (active == nullptr || !active->supportsEffects() || TLayerEffectStack::of(*active) == nullptr)
        return;
    const auto* engine = dynamic_cast<const TTileMapEngine*>(project.tileMapEngine());
    // Flattening rewrites the layer's pixels, which is refused while the tile map engine keeps its
    // sync mode on. The cast gives null for a missing engine or one of another type, and the check
    // is then passed.
    if (project.isTileMappingEnabled() && engine != nullptr && engine->syncModeEnabled()) {
        AskUser(QStringLiteral("STRING_CONST.tileMapping.error.syncModeNeedsToBeOff"), mtError, {mbOK});
        return;
    }
    TOperationHistory* history = TOperationHistory::of(project);
    // Noted before the work starts, so that afterwards a combined operation opened on the way is
    // closed here, while one that was open beforehand is left to whoever opened it.
    const bool wasOpen = history != nullptr && history->isCombinedOperationOpen();
    TProcessingUtil::cancelAnyTooling(&project, true, false, false);
    // The effects go only when they were rendered into the pixels: a
    // cancelled colouring question keeps them.
    bool merged = false;
    TProjectLayerProcessing processing(project);
    // The processing asks this question when it needs an answer, and the callback notes on the
    // side whether one was given. The variable is captured by reference and is read after
    // mergeEffects has returned.
    processing.askFlatteningOption = [&merged] {
        std::optional<TLayerFlatteningOption> choice = AskLayerFlatteningOption();
        merged = choice.has_value();
        return choice;
    };
    processing.mergeEffects(active);
    // Done before the return for a cancelled question, so that cancelling does not leave a
    // combined operation open to collect later, unrelated changes.
    if (history != nullptr && !wasOpen)
        history->closeCombinedOperation();
    if (!merged)
        return;
    project.backupActiveFrameData();
    // The effects are removed after their result is in the pixels; left in place, they would be
    // applied a second time on top of it. The stack is fetched again here and tested once more.
    if (TLayerEffectStack* effects = TLayerEffectStack::of(*active))
        effects->removeAllEffects();
    layerSettingsChanged(active);
    if (TFrameLayerListEntry* row = FFrameLayerList->findEntry(active))
        row->updateVisualization();
}
