/*
 * Shows the global Preferences on tabbed pages and writes them back on OK. FormShow fills the
 * controls and keeps a copy of Preferences; most controls are read again only by storeControls and
 * OkBtnClick. The transparency pattern and the mouse button records are the exception: they change
 * Preferences as the user edits, so done puts the copy back when the dialog closes without OK,
 * unless everything was just reset. Project defaults and file type registrations are stored
 * separately, also on OK. Changes that need a restart only set FChangeNeedsRestart, and OK then
 * shows one message for all of them.
 */
#include "ui/dialogs/dlg_preferences.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "canvas/input_utils.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/registry_tools.h"
#include "core/text_table.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "model/project/project_settings.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/form_translation.h"
#include "ui/common/scrolling_page.h"
#include "ui/controls/hotkey.h"
#include "ui/dialogs/project_settings_page.h"
#include "ui/dialogs/sheet_dialog_parts.h"

// The row in the list box is the index into this table: TabSheetFileTypesShow and storeFileTypes
// look up the extension by row. Rows and entries must therefore stay in the same order, so the
// list must not be sorted.
const TPreferencesFileType PreferencesFileTypes[12] = {
    {"Autodesk FLC (*.flc)", "flc"},
    {"Autodesk FLI (*.fli)", "fli"},
    {"Compuserver GIF (*.gif)", "gif"},
    {"Deluxe Paint image (*.iff)", "iff"},
    {"Deluxe Paint image (*.lbm)", "lbm"},
    {"Dr. Halo (*.cut)", "cut"},
    {"PC Paintbrush (*.pcx)", "pcx"},
    {"Portable Network Graphics (*.png)", "png"},
    {"Tessary project (*.tsr)", "tsr"},
    {"Sprites (*.spr)", "spr"},
    {"Truevision Targa (*.tga)", "tga"},
    {"Windows bitmap (*.bmp)", "bmp"},
};

namespace {

constexpr int PatternSizeEntries = 4; // 4x4 .. 32x32
// These two are positions in comboBoxMouseButtonBehavior and must follow the order in which
// createMouseButtonsPage adds its items.
constexpr int MouseBehaviorKeyStroke = 0;
constexpr int MouseBehaviorDisabled = 1;

// Drops the stored alpha and makes the colour opaque: 0x00112233 becomes 0xFF112233.
QColor RgbOf(uint32_t argb)
{
    return QColor::fromRgb(0xFF000000u | (argb & 0xFFFFFFu));
}

// 4 -> 0, 8 -> 1, 16 -> 2, 32 -> 3; other sizes the entry below them.
int PatternSizeEntry(int32_t squareSize)
{
    // bit_width less one is the power of two at or below the size. For 16 that is 4, so entry 2;
    // for 12 it is 3, so entry 1 (8x8). Zero and negative sizes count as 0 and end at entry 0
    // through the clamp, and 64 ends at the last entry, 3.
    const int log2 = squareSize > 0 ? std::bit_width(static_cast<uint32_t>(squareSize)) - 1 : 0;
    return std::clamp(log2 - 2, 0, PatternSizeEntries - 1);
}

QComboBox* NamedComboBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

THotkey* NamedHotkey(QWidget* parent, const char* name)
{
    auto* hotkey = new THotkey(parent);
    hotkey->setObjectName(QString::fromLatin1(name));
    return hotkey;
}

// The name goes to the page itself, not to the scroll area it is put into later; currentPage and
// showPage look through that scroll area to find it.
QWidget* Page(QTabWidget* pages, const char* name)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

// Paints a checkerboard with color1 in the top left square. The squares cover the whole image, so
// it needs no fill beforehand.
QImage TransparencyPatternImage(QSize size, int32_t squareSize, uint32_t color1, uint32_t color2)
{
    QImage image(size, QImage::Format_RGB32);
    // With a size of 0 the loops below would never advance, so the smallest square is one pixel.
    const int s = std::max(1, squareSize);
    QPainter painter(&image);
    // A square is drawn as long as its top left corner is inside. At 20 pixels and squares of 8
    // they start at 0, 8 and 16, and the painter clips the last one.
    for (int row = 0; row * s < size.height(); ++row)
        for (int column = 0; column * s < size.width(); ++column)
            painter.fillRect(column * s, row * s, s, s, RgbOf((column + row) % 2 == 0 ? color1 : color2));
    return image;
}

// Builds the pages, then the button row, and connects the signals. The values of most controls
// arrive later, in FormShow.
TDlgPreferences::TDlgPreferences(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);
    // On a short screen the pages scroll; the buttons below stay in view.
    PageControl->addTab(ScrollWhenShort(createMiscellaneousPage()), QStringLiteral("Miscellaneous"));
    PageControl->addTab(ScrollWhenShort(createImageExportPage()), QStringLiteral("Image Export"));
    PageControl->addTab(ScrollWhenShort(createProjectDefaultsPage()), QStringLiteral("Project Defaults"));
    PageControl->addTab(ScrollWhenShort(createFileTypesPage()), QStringLiteral("File Types"));
    PageControl->addTab(ScrollWhenShort(createMouseButtonsPage()), QStringLiteral("Mouse Buttons"));
    PageControl->addTab(ScrollWhenShort(createTabletPage()), QStringLiteral("Tablet/Pen"));
    PageControl->addTab(ScrollWhenShort(createCompatibilityPage()), QStringLiteral("Compatibility"));
    // Connected after the tabs are added, so the index change caused by adding the first tab does
    // not come here. The file type ticks are read from the registry when their tab is opened, not
    // when the dialog is.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (currentPage() == TabSheetFileTypes)
            TabSheetFileTypesShow();
    });

    auto* buttons = new QHBoxLayout;
    btnResetEntireSettings = NamedButton(this, "btnResetEntireSettings", QStringLiteral("Reset entire Settings"));
    btnResetHints = NamedButton(this, "btnResetHints", QStringLiteral("Reset Hints/Questions"));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    // Enter anywhere in the dialog is OK.
    for (QPushButton* button : {btnResetEntireSettings, btnResetHints, btnCancel})
        button->setAutoDefault(false);
    // With autoDefault off for the others, the focus cannot turn one of them into the default
    // button.
    OkBtn->setDefault(true);
    buttons->addWidget(btnResetEntireSettings);
    buttons->addWidget(btnResetHints);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnResetEntireSettings, &QPushButton::clicked, this, [this] { btnResetEntireSettingsClick(); });
    connect(btnResetHints, &QPushButton::clicked, this, [this] { btnResetHintsClick(); });

    // Comes last, when the pages, captions and hints exist.
    TranslateForm(this);
}

TDlgPreferences::~TDlgPreferences() = default;

// Lays out the page with a running row number: a label uses row as it stands and the control
// beside it moves it on, so the two share a line.
QWidget* TDlgPreferences::createMiscellaneousPage()
{
    Miscellaneous = Page(PageControl, "Miscellaneous");
    auto* grid = new QGridLayout(Miscellaneous);
    int row = 0;
    DefaultZoomSpin = NamedSpinEdit(Miscellaneous, "DefaultZoomSpin", 1, 32, 8);
    grid->addWidget(new QLabel(QStringLiteral("Default Zoom:"), Miscellaneous), row, 0);
    grid->addWidget(DefaultZoomSpin, row++, 1);
    const QString brushScaleHint = QStringLiteral("Defines the Brush Scaling Step when using Resizing Functions");
    BrushScaleSpin = NamedSpinEdit(Miscellaneous, "BrushScaleSpin", 1, 50, 1, brushScaleHint);
    grid->addWidget(new QLabel(QStringLiteral("Brush Scale (%):"), Miscellaneous), row, 0);
    grid->addWidget(BrushScaleSpin, row++, 1);

    // Adds a check box across all four columns and moves on to the next row, so the order of the
    // calls below is the order on the page.
    const auto check = [&](const char* name, const char* caption, const QString& hint = {}) {
        QCheckBox* box = NamedCheckBox(Miscellaneous, name, QString::fromUtf8(caption), hint);
        grid->addWidget(box, row++, 0, 1, 4);
        return box;
    };
    SingleDot = check("SingleDot", "Activate single Dot Paint Tool after Brush Capture or Container Pickup");
    UpdateMagnify = check("UpdateMagnify", "Update Canvas Window when cycling Gradients");
    CheckBoxCoordinatesStartWithOne =
        check("CheckBoxCoordinatesStartWithOne", "Coordinate Display starts with 1 instead of 0");
    CheckBoxStartupTips = check("CheckBoxStartupTips", "Show Startup Tips");
    checkBoxShowSplashScreen = check("checkBoxShowSplashScreen", "Show Splash Screen on Startup");
    autoMove = check("autoMove", "Move/Rearrange Windows when moving/resizing Application Window");
    NewOnStartup = check("NewOnStartup", "Display \"New Project\" Dialog on Startup");
    checkBoxCheckForUpdates = check("checkBoxCheckForUpdates", "Check for Updates and News on Startup");
    checkBoxUseDarkSkin = check("checkBoxUseDarkSkin", "Use Dark Skin");
    checkBoxLargeMouseCursor = check("checkBoxLargeMouseCursor", "Large Mouse Cursor");
    checkBoxDisableAltMenu = check("checkBoxDisableAltMenu", "Disable Menu Activation with Alt Key");
    checkBoxEnableMultiThreading = check("checkBoxEnableMultiThreading", "Enable Multi Threading (experimental)",
                                         QStringLiteral("Uses multi Threading to speed up Canvas Rendering"));
    checkBoxPaintModeSelectionToggles = check("checkBoxPaintModeSelectionToggles", "Toggle when selecting Paint Mode");
    // Both take effect only after a restart.
    connect(checkBoxUseDarkSkin, &QCheckBox::clicked, this, [this] { FChangeNeedsRestart = true; });
    // clicked comes from the user only, not from setChecked, so filling the boxes in FormShow does
    // not ask for a restart.
    connect(checkBoxLargeMouseCursor, &QCheckBox::clicked, this, [this] { FChangeNeedsRestart = true; });

    grid->addWidget(new QLabel(QStringLiteral("Transparency Pattern:"), Miscellaneous), row++, 0, 1, 4);
    imageTransparencyPattern = NamedLabel(Miscellaneous, "imageTransparencyPattern", QString());
    // The same size that drawTransparencyPattern gives the picture, so it fits without scaling.
    imageTransparencyPattern->setFixedSize(PatternPictureSize);
    btnTransparencyColor1 = NamedButton(Miscellaneous, "btnTransparencyColor1", QStringLiteral("Color 1"));
    btnTransparencyColor2 = NamedButton(Miscellaneous, "btnTransparencyColor2", QStringLiteral("Color 2"));
    // The items must stay consecutive powers of two from 4: the handler computes the size from the
    // index, and PatternSizeEntry does the reverse.
    comboBoxTransparencyPatternSize =
        NamedComboBox(Miscellaneous, "comboBoxTransparencyPatternSize",
                      {QStringLiteral("4x4"), QStringLiteral("8x8"), QStringLiteral("16x16"), QStringLiteral("32x32")});
    for (QPushButton* button : {btnTransparencyColor1, btnTransparencyColor2})
        button->setAutoDefault(false);
    auto* patternButtons = new QVBoxLayout;
    patternButtons->addWidget(btnTransparencyColor1);
    patternButtons->addWidget(btnTransparencyColor2);
    patternButtons->addWidget(new QLabel(QStringLiteral("Size on Canvas:"), Miscellaneous));
    patternButtons->addWidget(comboBoxTransparencyPatternSize);
    grid->addWidget(imageTransparencyPattern, row, 0);
    grid->addLayout(patternButtons, row++, 1, 1, 3);
    // The empty row after the last one takes the spare height and keeps the controls together at
    // the top.
    grid->setRowStretch(row, 1);
    connect(btnTransparencyColor1, &QPushButton::clicked, this, [this] { btnTransparencyColorClick(1); });
    connect(btnTransparencyColor2, &QPushButton::clicked, this, [this] { btnTransparencyColorClick(2); });
    // activated reports only the user's choice. With currentIndexChanged, the setCurrentIndex in
    // FormShow would write to Preferences and set the restart flag.
    connect(comboBoxTransparencyPatternSize, &QComboBox::activated, this,
            [this] { comboBoxTransparencyPatternSizeChange(); });
    return Miscellaneous;
}

// The controls here have no handlers of their own: FormShow fills them and storeControls reads
// them on OK.
QWidget* TDlgPreferences::createImageExportPage()
{
    JPEGPNGExport = Page(PageControl, "JPEGPNGExport");
    auto* layout = new QVBoxLayout(JPEGPNGExport);

    auto* jpeg = new QGroupBox(QStringLiteral("JPEG"), JPEGPNGExport);
    auto* jpegLayout = new QGridLayout(jpeg);
    JPEGQualitySpin = NamedSpinEdit(jpeg, "JPEGQualitySpin", 0, 100, 80);
    JPEGProgressive = NamedCheckBox(jpeg, "JPEGProgressive", QStringLiteral("Progressive Encoding"));
    jpegLayout->addWidget(new QLabel(QStringLiteral("Quality (0-100):"), jpeg), 0, 0);
    jpegLayout->addWidget(JPEGQualitySpin, 0, 1);
    jpegLayout->addWidget(JPEGProgressive, 1, 0, 1, 2);
    layout->addWidget(jpeg);

    auto* png = new QGroupBox(QStringLiteral("PNG"), JPEGPNGExport);
    auto* pngLayout = new QVBoxLayout(png);
    PNGProgressive = NamedCheckBox(png, "PNGProgressive", QStringLiteral("Interlaced"));
    pngLayout->addWidget(PNGProgressive);
    layout->addWidget(png);

    auto* tga = new QGroupBox(QStringLiteral("TGA"), JPEGPNGExport);
    auto* tgaLayout = new QVBoxLayout(tga);
    checkBoxTgaCompressed = NamedCheckBox(tga, "checkBoxTgaCompressed", QStringLiteral("Use Compression"));
    tgaLayout->addWidget(checkBoxTgaCompressed);
    layout->addWidget(tga);
    layout->addStretch(1);
    return JPEGPNGExport;
}

// Embeds the project settings frame, loaded with the stored defaults. This happens once, at
// construction; FormShow does not touch the frame, and OK stores it through saveAsDefault.
QWidget* TDlgPreferences::createProjectDefaultsPage()
{
    TabSheetProjectDefaults = Page(PageControl, "TabSheetProjectDefaults");
    auto* layout = new QVBoxLayout(TabSheetProjectDefaults);
    layout->addWidget(
        new QLabel(QStringLiteral("The Project specific Settings below apply for all new Projects."), TabSheetProjectDefaults));
    frameProjectSettings = new TFrameProjectSettings(TabSheetProjectDefaults);
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    frameProjectSettings->projectSettings().loadDefaults(defaults);
    // Settings and mode are in place before initialize is called; keep that order.
    frameProjectSettings->defaultSettingsMode = true;
    frameProjectSettings->initialize();
    layout->addWidget(frameProjectSettings, 1);
    return TabSheetProjectDefaults;
}

QWidget* TDlgPreferences::createFileTypesPage()
{
    TabSheetFileTypes = Page(PageControl, "TabSheetFileTypes");
    auto* layout = new QVBoxLayout(TabSheetFileTypes);
    auto* text = new QLabel(
        QStringLiteral("Select the File Types that are to be registered for Starting this Software and hit 'Save'"),
        TabSheetFileTypes);
    text->setWordWrap(true);
    layout->addWidget(text);
    CheckListBoxFileTypes = new QListWidget(TabSheetFileTypes);
    CheckListBoxFileTypes->setObjectName(QStringLiteral("CheckListBoxFileTypes"));
    for (const TPreferencesFileType& type : PreferencesFileTypes) {
        auto* item = new QListWidgetItem(QString::fromLatin1(type.caption), CheckListBoxFileTypes);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so one is set even though
        // the real ticks come with TabSheetFileTypesShow.
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(CheckListBoxFileTypes, 1);
    // Connected after the loop, so adding the items does not count as a change by the user. The
    // flag decides whether OK touches the registrations at all.
    connect(CheckListBoxFileTypes, &QListWidget::itemChanged, this, [this] { FFileTypesChanged = true; });
    return TabSheetFileTypes;
}

// One set of controls serves three buttons: the first box picks the record, and the other controls
// show it and write to it directly in Preferences.
QWidget* TDlgPreferences::createMouseButtonsPage()
{
    tabSheetCursorControls = Page(PageControl, "tabSheetCursorControls");
    QWidget* page = tabSheetCursorControls;
    auto* grid = new QGridLayout(page);
    int row = 0;
    auto* intro = new QLabel(
        QStringLiteral("Select the Mouse Button to set up different Behavior Types and their Settings."), page);
    intro->setWordWrap(true);
    grid->addWidget(intro, row++, 0, 1, 2);
    // The order must match the cases in getMouseButtonSettingsForSelection.
    comboBoxMouseButtons = NamedComboBox(page, "comboBoxMouseButtons",
                                         {QStringLiteral("Middle"), QStringLiteral("Extra 1"), QStringLiteral("Extra 2")});
    comboBoxMouseButtonBehavior =
        NamedComboBox(page, "comboBoxMouseButtonBehavior", {QStringLiteral("Key Stroke"), QStringLiteral("Disabled")});
    grid->addWidget(comboBoxMouseButtons, row, 0);
    grid->addWidget(comboBoxMouseButtonBehavior, row++, 1);
    auto* modifiersText = new QLabel(QStringLiteral("You can define different Key Strokes for when you hold certain "
                                                    "Modifier Keys while clicking a Mouse Button."),
                                     page);
    modifiersText->setWordWrap(true);
    grid->addWidget(modifiersText, row++, 0, 1, 2);

    hotKeyMouseButton = NamedHotkey(page, "hotKeyMouseButton");
    hotKeyMouseButtonCtrl = NamedHotkey(page, "hotKeyMouseButtonCtrl");
    hotKeyMouseButtonShift = NamedHotkey(page, "hotKeyMouseButtonShift");
    hotKeyMouseButtonAlt = NamedHotkey(page, "hotKeyMouseButtonAlt");
    hotKeyMouseButtonAltGr = NamedHotkey(page, "hotKeyMouseButtonAltGr");
    // Each input writes its key combination to its field of the chosen record at once.
    const struct
    {
        THotkey* input;
        const char* caption;
        uint16_t TMouseButtonSettings::*field;
    } inputs[] = {
        {hotKeyMouseButton, "Without Modifier Key:", &TMouseButtonSettings::keyStroke},
        {hotKeyMouseButtonCtrl, "+ Ctrl:", &TMouseButtonSettings::keyStrokeCtrl},
        {hotKeyMouseButtonShift, "+ Shift:", &TMouseButtonSettings::keyStrokeShift},
        {hotKeyMouseButtonAlt, "+ Alt:", &TMouseButtonSettings::keyStrokeAlt},
        {hotKeyMouseButtonAltGr, "+ Alt Gr:", &TMouseButtonSettings::keyStrokeAltGr},
    };
    for (const auto& entry : inputs) {
        grid->addWidget(new QLabel(QString::fromLatin1(entry.caption), page), row, 0);
        grid->addWidget(entry.input, row++, 1);
        // The lambda takes copies of the input and the member pointer, because the inputs array is
        // gone once this method returns.
        THotkey* input = entry.input;
        const auto field = entry.field;
        connect(input, &THotkey::changed, this, [this, input, field] {
            // The record is looked up at the time of the change, so the key goes to the button
            // selected then.
            if (TMouseButtonSettings* settings = getMouseButtonSettingsForSelection())
                settings->*field = input->hotKey();
        });
    }
    checkBoxHotKeyAndLBM = NamedCheckBox(
        page, "checkBoxHotKeyAndLBM", QStringLiteral("+ Left Mouse Button"),
        QStringLiteral("Check to use Key Stroke and Mouse Button at once. Required for Keys that activate a Tool that "
                       "requires Mouse Button as well, e.g. for temporary Canvas Mover"));
    grid->addWidget(checkBoxHotKeyAndLBM, row++, 1);
    grid->setRowStretch(row, 1);

    // Reacts to the program's changes as well as the user's, since the other controls have to
    // follow the selected button either way.
    connect(comboBoxMouseButtons, &QComboBox::currentIndexChanged, this, [this] { comboBoxMouseButtonsChange(); });
    connect(comboBoxMouseButtonBehavior, &QComboBox::currentIndexChanged, this, [this] { updateHotKeyEnabledStates(); });
    // The behaviour box has two handlers. The one above keeps the inputs' enabled state in step
    // with any change; this one stores the behaviour and listens to the user only, so showing
    // another button's record does not write to it.
    connect(comboBoxMouseButtonBehavior, &QComboBox::activated, this, [this] { comboBoxMouseButtonBehaviorActivated(); });
    connect(checkBoxHotKeyAndLBM, &QCheckBox::clicked, this, [this](bool checked) {
        if (TMouseButtonSettings* settings = getMouseButtonSettingsForSelection())
            settings->additionalLMB = checked;
    });
    // The box got its first entry before the signals were connected, so the matching state is set
    // by hand.
    updateHotKeyEnabledStates();
    return tabSheetCursorControls;
}

QWidget* TDlgPreferences::createTabletPage()
{
    tabSheetTabletSettings = Page(PageControl, "tabSheetTabletSettings");
    auto* layout = new QVBoxLayout(tabSheetTabletSettings);
    auto* text = new QLabel(
        QStringLiteral("Use the Settings Application of your Tablet/Pen to define Options to be used with the Program. "
                       "There you can typically map Tablet/Pen Buttons to work as Mouse Buttons or Key Strokes.\r\n"
                       "It is recommended to disable Gestures and to set up medium Sensitivity for Pressure.\r\n\r\n"
                       "Within Tessary use \"Tool & Paint Settings\" Window Tab \"Pen\" to define additionall "
                       "Settings like Pressure Ranges and Actions."),
        tabSheetTabletSettings);
    text->setWordWrap(true);
    MakeBold(text);
    layout->addWidget(text);
    // The two buttons share a parent, so Qt lets only one of them be checked; OK therefore needs
    // to ask only this one.
    radioButtonWinTabTablet = NamedRadioButton(tabSheetTabletSettings, "radioButtonWinTabTablet",
                                               QStringLiteral("WinTab"), QStringLiteral("Uses WACOM WinTab interface"));
    radioButtonWinApiTablet = NamedRadioButton(tabSheetTabletSettings, "radioButtonWinApiTablet",
                                               QStringLiteral("WinAPI"), QStringLiteral("Uses Windows API functions"));
    layout->addWidget(radioButtonWinTabTablet);
    layout->addWidget(radioButtonWinApiTablet);
    layout->addStretch(1);
    return tabSheetTabletSettings;
}

// The DPI choice is not handled in storeControls; OkBtnClick compares it with the old value first.
QWidget* TDlgPreferences::createCompatibilityPage()
{
    tabSheetWineCompatibility = Page(PageControl, "tabSheetWineCompatibility");
    auto* layout = new QVBoxLayout(tabSheetWineCompatibility);
    checkBoxUseWebSiteHelp =
        NamedCheckBox(tabSheetWineCompatibility, "checkBoxUseWebSiteHelp", QStringLiteral("Use Help at Web Site"),
                      QStringLiteral("If checked then the Web Site Help is used in a Browser instead of using the "
                                     "local CHM-Help File.\r\nThis solves problems when CHM shows empty or does not "
                                     "open when running with Wine."));
    layout->addWidget(checkBoxUseWebSiteHelp);
    layout->addWidget(new QLabel(QStringLiteral("DPI Scaling for High Resolution Monitors"), tabSheetWineCompatibility));
    // The index is cast to TDpiAwareness and back, so the items must follow the order of that
    // enum's values.
    comboBoxDpiSetting = NamedComboBox(tabSheetWineCompatibility, "comboBoxDpiSetting",
                                       {QStringLiteral("Disable"), QStringLiteral("Hi Res Mode"),
                                        QStringLiteral("Bilinear Upscaling")});
    layout->addWidget(comboBoxDpiSetting);
    layout->addStretch(1);
    connect(comboBoxDpiSetting, &QComboBox::activated, this, [this] { FChangeNeedsRestart = true; });
    return tabSheetWineCompatibility;
}

// Each tab holds a scroll area around the real page, so the tab widget's current widget is never
// one of the page members. Answers null when there is no current tab or it is not a scroll area.
QWidget* TDlgPreferences::currentPage() const
{
    const auto* scroller = qobject_cast<const QScrollArea*>(PageControl->currentWidget());
    return scroller != nullptr ? scroller->widget() : nullptr;
}

// Finds the tab whose scroll area holds the page. A page that is in no tab leaves the selection as
// it is.
void TDlgPreferences::showPage(QWidget* page)
{
    for (int index = 0; index < PageControl->count(); ++index)
        if (const auto* scroller = qobject_cast<const QScrollArea*>(PageControl->widget(index));
            scroller != nullptr && scroller->widget() == page)
            PageControl->setCurrentIndex(index);
}

void TDlgPreferences::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimized
    // window. Filling the controls again then would discard the user's edits and back up values
    // already changed.
    if (!event->spontaneous())
        FormShow();
}

// Fills the controls from Preferences. A setting stored by storeControls needs its line here too;
// otherwise OK would write the control's initial value over the stored one.
void TDlgPreferences::FormShow()
{
    const TPreferences& p = Preferences;
    DefaultZoomSpin->setValue(p.DefaultZoom);
    BrushScaleSpin->setValue(p.BrushScale);
    SingleDot->setChecked(p.SingleDot);
    UpdateMagnify->setChecked(p.UpdateMagnify);
    CheckBoxCoordinatesStartWithOne->setChecked(p.coordinatesStartWithOne);
    CheckBoxStartupTips->setChecked(p.showStartupTips);
    checkBoxShowSplashScreen->setChecked(p.showSplashScreen);
    autoMove->setChecked(p.autoMove);
    NewOnStartup->setChecked(p.NewOnStartup);
    checkBoxCheckForUpdates->setChecked(p.checkForUpdates);
    checkBoxUseDarkSkin->setChecked(p.useDarkSkin);
    checkBoxLargeMouseCursor->setChecked(p.doubleCoursorSize);
    checkBoxDisableAltMenu->setChecked(p.disableAltMenu);
    checkBoxEnableMultiThreading->setChecked(p.enableMultiThreading);
    checkBoxPaintModeSelectionToggles->setChecked(p.paintModeSelectionToggles);
    // A stored size without an entry, such as 12, is shown as the entry below it. Preferences
    // keeps the 12 until the user picks a size.
    comboBoxTransparencyPatternSize->setCurrentIndex(PatternSizeEntry(p.transparencyPatternSquareSize));
    JPEGQualitySpin->setValue(p.JPEGQuality);
    JPEGProgressive->setChecked(p.JPEGProgressive);
    PNGProgressive->setChecked(p.PNGProgressive);
    checkBoxTgaCompressed->setChecked(p.TgaCompressed);
    checkBoxUseWebSiteHelp->setChecked(p.useWebSiteHelp);
    // Keeps a value outside the enum from selecting no entry.
    comboBoxDpiSetting->setCurrentIndex(std::clamp(static_cast<int>(p.dpiAwareness), 0, TDpiAwarenessCount - 1));
    (p.tabletType == ttWinTab ? radioButtonWinTabTablet : radioButtonWinApiTablet)->setChecked(true);

    // Taken before the user can edit anything, as the pattern and mouse button handlers write
    // straight to Preferences. Their changes are undone from this copy.
    FPreferencesBackup = Preferences;
    FBackupTaken = true;
    drawTransparencyPattern();
    comboBoxMouseButtons->setCurrentIndex(0);
    // Needed in addition to setCurrentIndex, which sends no signal when the first button is
    // already selected, as on the first showing.
    comboBoxMouseButtonsChange();
    showPage(Miscellaneous);
    // The keyboard starts at the first setting.
    DefaultZoomSpin->setFocus();
}

// Reads Preferences, not the controls, so a handler has to store its change before calling this.
void TDlgPreferences::drawTransparencyPattern()
{
    const TPreferences& p = Preferences;
    imageTransparencyPattern->setPixmap(QPixmap::fromImage(TransparencyPatternImage(
        PatternPictureSize, p.transparencyPatternSquareSize, p.transparencyPatternColor1, p.transparencyPatternColor2)));
}

void TDlgPreferences::btnTransparencyColorClick(int colorNumber)
{
    // A reference into the live Preferences: the assignment below takes effect at once, and done
    // reverts it if the dialog is not closed with OK.
    uint32_t& color = colorNumber == 1 ? Preferences.transparencyPatternColor1 : Preferences.transparencyPatternColor2;
    uint32_t rgb = color & 0xFFFFFFu;
    // Leaving the colour dialog without a choice changes nothing and asks for no restart.
    if (!TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.rulers")))
        return;
    // The dialog works on the colour without alpha, so full opacity is put back before storing.
    color = 0xFF000000u | rgb;
    FChangeNeedsRestart = true;
    drawTransparencyPattern();
}

void TDlgPreferences::comboBoxTransparencyPatternSizeChange()
{
    // Index 0 gives 1 << 2 = 4 and index 3 gives 1 << 5 = 32, the reverse of PatternSizeEntry.
    Preferences.transparencyPatternSquareSize = 1 << (comboBoxTransparencyPatternSize->currentIndex() + 2);
    FChangeNeedsRestart = true;
    drawTransparencyPattern();
}

// Answers a pointer into the global Preferences, not a copy, so writing through it changes the
// live settings. It is null when no button is selected (index -1), and callers check for that.
TMouseButtonSettings* TDlgPreferences::getMouseButtonSettingsForSelection() const
{
    TMouseButtonsSettings& buttons = Preferences.mouseButtonSettings;
    switch (comboBoxMouseButtons->currentIndex()) {
    case 0:
        return &buttons.middle;
    case 1:
        return &buttons.extra1;
    case 2:
        return &buttons.extra2;
    default:
        return nullptr;
    }
}

// Shows the record of the selected button in the controls below it.
void TDlgPreferences::comboBoxMouseButtonsChange()
{
    const TMouseButtonSettings* settings = getMouseButtonSettingsForSelection();
    if (settings == nullptr)
        return;
    // A second draw action has no entry of its own: the box keeps what it shows.
    if (settings->behavior == mbbDisabled)
        comboBoxMouseButtonBehavior->setCurrentIndex(MouseBehaviorDisabled);
    else if (settings->behavior == mbbKeyStroke)
        comboBoxMouseButtonBehavior->setCurrentIndex(MouseBehaviorKeyStroke);
    // Called directly because the behaviour box sends no signal when two buttons have the same
    // behaviour and its index stays put.
    updateHotKeyEnabledStates();
    hotKeyMouseButton->setHotKey(settings->keyStroke);
    hotKeyMouseButtonShift->setHotKey(settings->keyStrokeShift);
    hotKeyMouseButtonCtrl->setHotKey(settings->keyStrokeCtrl);
    hotKeyMouseButtonAlt->setHotKey(settings->keyStrokeAlt);
    hotKeyMouseButtonAltGr->setHotKey(settings->keyStrokeAltGr);
    checkBoxHotKeyAndLBM->setChecked(settings->additionalLMB);
}

// The key inputs and the left button option matter only for a key stroke. Disabling them leaves
// their contents alone, so switching back to Key Stroke shows the same keys.
void TDlgPreferences::updateHotKeyEnabledStates()
{
    const bool keyStroke = comboBoxMouseButtonBehavior->currentIndex() == MouseBehaviorKeyStroke;
    // The element type is spelled out because the list mixes THotkey and QCheckBox pointers, from
    // which it could not be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{hotKeyMouseButton, hotKeyMouseButtonCtrl,
                                                            hotKeyMouseButtonShift, hotKeyMouseButtonAlt,
                                                            hotKeyMouseButtonAltGr, checkBoxHotKeyAndLBM})
        control->setEnabled(keyStroke);
}

// Runs only when the user picks an entry. A behaviour that has no entry in the box therefore
// survives as long as nothing is picked.
void TDlgPreferences::comboBoxMouseButtonBehaviorActivated()
{
    if (TMouseButtonSettings* settings = getMouseButtonSettingsForSelection())
        settings->behavior =
            comboBoxMouseButtonBehavior->currentIndex() == MouseBehaviorKeyStroke ? mbbKeyStroke : mbbDisabled;
}

void TDlgPreferences::TabSheetFileTypesShow()
{
    // Setting a tick sends itemChanged, which would set FFileTypesChanged and make OK write
    // registrations the user never edited.
    const QSignalBlocker blocker(CheckListBoxFileTypes);
    for (int i = 0; i < CheckListBoxFileTypes->count(); ++i) {
        const bool registered =
            TRegistryTools::isFileTypeRegistered(QString::fromLatin1(PreferencesFileTypes[i].extension));
        CheckListBoxFileTypes->item(i)->setCheckState(registered ? Qt::Checked : Qt::Unchecked);
    }
}

// Passes each row on, ticked or not, so that clearing a tick reaches the registry as well. The
// first failure shows one message and ends the loop; rows handled before it are not taken back.
void TDlgPreferences::storeFileTypes()
{
    for (int i = 0; i < CheckListBoxFileTypes->count(); ++i) {
        const bool ticked = CheckListBoxFileTypes->item(i)->checkState() == Qt::Checked;
        if (!TRegistryTools::registerFileType(QString::fromLatin1(PreferencesFileTypes[i].extension), ticked)) {
            ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.error.fileAssociationCouldNotBeStored")),
                           mtError, {mbOK});
            return;
        }
    }
}

// The counterpart of FormShow for the plain controls. The transparency pattern and mouse buttons
// are missing because they are already in Preferences, the DPI mode and tablet type because
// OkBtnClick has to compare them with their old values.
void TDlgPreferences::storeControls()
{
    TPreferences& p = Preferences;
    p.DefaultZoom = DefaultZoomSpin->value();
    p.BrushScale = BrushScaleSpin->value();
    p.SingleDot = SingleDot->isChecked();
    p.UpdateMagnify = UpdateMagnify->isChecked();
    p.coordinatesStartWithOne = CheckBoxCoordinatesStartWithOne->isChecked();
    p.showStartupTips = CheckBoxStartupTips->isChecked();
    p.showSplashScreen = checkBoxShowSplashScreen->isChecked();
    p.autoMove = autoMove->isChecked();
    p.NewOnStartup = NewOnStartup->isChecked();
    p.checkForUpdates = checkBoxCheckForUpdates->isChecked();
    p.useDarkSkin = checkBoxUseDarkSkin->isChecked();
    p.doubleCoursorSize = checkBoxLargeMouseCursor->isChecked();
    p.disableAltMenu = checkBoxDisableAltMenu->isChecked();
    p.enableMultiThreading = checkBoxEnableMultiThreading->isChecked();
    p.paintModeSelectionToggles = checkBoxPaintModeSelectionToggles->isChecked();
    p.JPEGQuality = JPEGQualitySpin->value();
    p.JPEGProgressive = JPEGProgressive->isChecked();
    p.PNGProgressive = PNGProgressive->isChecked();
    p.TgaCompressed = checkBoxTgaCompressed->isChecked();
    p.useWebSiteHelp = checkBoxUseWebSiteHelp->isChecked();
}

void TDlgPreferences::OkBtnClick()
{
    storeControls();
    const auto dpi = static_cast<TDpiAwareness>(comboBoxDpiSetting->currentIndex());
    // Compared before the assignment, as the old value is lost afterwards. Choosing another mode
    // and then the old one again does not ask for a window rearrangement.
    if (dpi != Preferences.dpiAwareness) {
        // The tool windows are arranged anew at the next start.
        AppPresets.windowRearrangeRequired = true;
        Preferences.dpiAwareness = dpi;
    }
    Preferences.tabletType = radioButtonWinTabTablet->isChecked() ? ttWinTab : ttWinApi;
    // The backup still holds the type from when the dialog was shown, so the input code is
    // switched over only on a real change, and after the new type is stored.
    if (Preferences.tabletType != FPreferencesBackup.tabletType)
        TInputUtils::applyTabletType();
    frameProjectSettings->saveAsDefault();
    // Without an edit the registry is left alone. This also covers a file types tab that was never
    // opened, whose ticks are all still off.
    if (FFileTypesChanged)
        storeFileTypes();
    // One message stands for all changes that need a restart, and it comes after everything is
    // stored.
    if (FChangeNeedsRestart)
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.warning.preferenceChangeNeedsRestart")), mtWarning,
                       {mbOK});
    // mrOk is what tells done to keep the new Preferences.
    done(mrOk);
}

void TDlgPreferences::btnCancelClick()
{
    // The restoring is left to done, so Cancel needs no code of its own for it.
    done(mrCancel);
}

// Three conditions guard the restore: the result is not OK, FormShow has filled the backup, and no
// full reset has taken place. Without the second, closing a dialog that was never shown would
// overwrite Preferences with an unfilled copy. It runs before the base class closes the dialog, so
// the caller finds the old values.
void TDlgPreferences::done(int result)
{
    // Every way of closing other than OK takes the live changes back.
    if (result != mrOk && FBackupTaken && !FKeepPreferences)
        Preferences = FPreferencesBackup;
    TBaseDialog::done(result);
}

// Resets everything after a confirmation and closes the dialog, because its controls still show
// the values from before.
void TDlgPreferences::btnResetEntireSettingsClick()
{
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.1020")), mtWarning, {mbYes, mbNo}) != mrYes)
        return;
    ResetAllSettings(HalftonePatternManager());
    ExecuteMessage(GetText(QStringLiteral("STRING_CONST.1021")), mtInformation, {mbOK});
    // Must be set before done; otherwise the backup would bring back the settings that were just
    // reset. Closing with mrCancel also bypasses OkBtnClick, which would store the outdated
    // controls.
    FKeepPreferences = true;
    done(mrCancel);
}

// Deletes the entries of the Hints section after a confirmation. This takes effect at once: the
// backup covers Preferences only, so Cancel does not bring the entries back.
void TDlgPreferences::btnResetHintsClick()
{
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.102f")), mtWarning, {mbYes, mbNo}) != mrYes)
        return;
    const QString hints = QStringLiteral("Hints");
    TRegIniFile root(GetRegistryRootKey());
    QStringList names;
    // The names are collected first and deleted afterwards, so the section does not change while
    // it is being read. An empty section leaves nothing for the loop to do.
    root.ReadSection(hints, names);
    for (const QString& name : names)
        root.DeleteKey(hints, name);
    // Called once, after the last deletion, rather than for each entry.
    root.UpdateFile();
}
