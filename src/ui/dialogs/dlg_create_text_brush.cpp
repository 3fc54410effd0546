/*
 * Takes a text with either a system font or a bitmap font, previews it, and on OK leaves the
 * chosen font, the options and the text in members and controls for the caller. A system font is
 * shown by styling the text box itself, while a bitmap font is drawn by renderPreview when the
 * event filter catches a paint event of PaintBoxPreview. Most control signals end in applyMemoFont
 * or in a repaint of that widget. refresh fills the bitmap font list from open font projects and
 * loaded font files, and it has to run before the list is used. The list holds plain pointers to
 * fonts owned elsewhere, so it is rebuilt whenever the dialog is shown.
 */
#include "ui/dialogs/dlg_create_text_brush.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_font.h"
#include "model/paint/bitmap_font_renderer.h"
#include "model/project/project.h"
#include "projectio/brush_container_entry.h"
#include "projectio/font_manager.h"
#include "projectio/project_manager.h"
#include "ui/common/qimage_bridge.h"

namespace {

// A lower bound, not an upper one: with the limit on, 8 points are shown as 10, while 24 points
// stay 24.
constexpr int PreviewLimitPoints = 10;
const QString PresetsSection = QStringLiteral("Presets");

// Builds the settings key for one font, so "space" for a font named Tiny is kept under
// "font.Tiny.space". Fonts with the same name share their values. Both parts go in through a
// single arg call, so a %2 within a font name is not taken for a placeholder.
QString PresetName(const QString& font, const char* value)
{
    return QStringLiteral("font.%1.%2").arg(font, QLatin1String(value));
}

} // namespace

// Creates all controls with their starting values first and connects signals afterwards, so no
// handler runs while a control it reads does not exist yet. The bitmap font list stays empty until
// refresh.
TDlgCreateTextBrush::TDlgCreateTextBrush(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgCreateTextBrush"));
    setWindowTitle(QStringLiteral("Create Text"));
    auto* layout = new QVBoxLayout(this);

    memoInputText = new QTextEdit(this);
    memoInputText->setObjectName(QStringLiteral("memoInputText"));
    // One font applies to the whole text and lines() reads it as plain text, so pasted formatting
    // is dropped.
    memoInputText->setAcceptRichText(false);
    layout->addWidget(memoInputText, 1);

    auto* system = new QHBoxLayout();
    radioButtonSystemFont = new QRadioButton(QStringLiteral("System Font:"), this);
    radioButtonSystemFont->setObjectName(QStringLiteral("radioButtonSystemFont"));
    radioButtonSystemFont->setChecked(true);
    comboBoxTrueTypeFonts = new QComboBox(this);
    comboBoxTrueTypeFonts->setObjectName(QStringLiteral("comboBoxTrueTypeFonts"));
    comboBoxTrueTypeFonts->addItems(QFontDatabase::families());
    // On a list that cannot be edited this selects a matching entry; if the family is not listed,
    // the selection stays as it was.
    comboBoxTrueTypeFonts->setCurrentText(memoInputText->font().family());
    spinEditFontSize = new QSpinBox(this);
    spinEditFontSize->setObjectName(QStringLiteral("spinEditFontSize"));
    spinEditFontSize->setRange(4, 300);
    spinEditFontSize->setValue(8);
    const auto toggle = [this](const char* name, const QString& text) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setCheckable(true);
        return button;
    };
    btnBold = toggle("btnBold", QStringLiteral("B"));
    btnItalic = toggle("btnItalic", QStringLiteral(" I "));
    btnUnderlined = toggle("btnUnderlined", QStringLiteral("U"));
    btnLeftAligned = toggle("btnLeftAligned", QStringLiteral("<"));
    btnCenter = toggle("btnCenter", QStringLiteral("="));
    btnRightAligned = toggle("btnRightAligned", QStringLiteral(">"));
    btnLeftAligned->setChecked(true);
    // The group is exclusive by default, so checking one alignment releases the others and
    // alignment() finds a single answer.
    auto* alignGroup = new QButtonGroup(this);
    for (QToolButton* b : {btnLeftAligned, btnCenter, btnRightAligned})
        alignGroup->addButton(b);
    btnSelectFontByDialog = new QPushButton(QStringLiteral("..."), this);
    btnSelectFontByDialog->setObjectName(QStringLiteral("btnSelectFontByDialog"));
    for (QWidget* w : std::initializer_list<QWidget*>{radioButtonSystemFont, comboBoxTrueTypeFonts, spinEditFontSize,
                                                      btnBold, btnItalic, btnUnderlined, btnSelectFontByDialog})
        system->addWidget(w);
    layout->addLayout(system);

    auto* bitmap = new QHBoxLayout();
    // Both radio buttons have the same parent and therefore exclude each other without a button
    // group.
    radioButtonBitmapFont = new QRadioButton(QStringLiteral("Bitmap Font:"), this);
    radioButtonBitmapFont->setObjectName(QStringLiteral("radioButtonBitmapFont"));
    comboBoxBitmapFonts = new QComboBox(this);
    comboBoxBitmapFonts->setObjectName(QStringLiteral("comboBoxBitmapFonts"));
    spinEditBitmapFontSpaceSize = new QSpinBox(this);
    spinEditBitmapFontSpaceSize->setObjectName(QStringLiteral("spinEditBitmapFontSpaceSize"));
    spinEditBitmapFontSpaceSize->setRange(0, 32);
    spinEditBitmapFontLineDistance = new QSpinBox(this);
    spinEditBitmapFontLineDistance->setObjectName(QStringLiteral("spinEditBitmapFontLineDistance"));
    spinEditBitmapFontLineDistance->setRange(0, 32);
    bitmap->addWidget(radioButtonBitmapFont);
    bitmap->addWidget(comboBoxBitmapFonts, 1);
    bitmap->addWidget(new QLabel(QStringLiteral("Space:"), this));
    bitmap->addWidget(spinEditBitmapFontSpaceSize);
    bitmap->addWidget(new QLabel(QStringLiteral("Line Gap:"), this));
    bitmap->addWidget(spinEditBitmapFontLineDistance);
    layout->addLayout(bitmap);

    auto* options = new QHBoxLayout();
    for (QToolButton* b : {btnLeftAligned, btnCenter, btnRightAligned})
        options->addWidget(b);
    checkBoxTransparentBackground = new QCheckBox(QStringLiteral("Transparent"), this);
    checkBoxTransparentBackground->setObjectName(QStringLiteral("checkBoxTransparentBackground"));
    checkBoxRemapColors = new QCheckBox(QStringLiteral("Remap Colors"), this);
    checkBoxRemapColors->setObjectName(QStringLiteral("checkBoxRemapColors"));
    checkBoxLimitPreviewFontSize = new QCheckBox(QStringLiteral("Limit Preview Font Size"), this);
    checkBoxLimitPreviewFontSize->setObjectName(QStringLiteral("checkBoxLimitPreviewFontSize"));
    btnClearText = new QPushButton(QStringLiteral("Clear Text"), this);
    btnClearText->setObjectName(QStringLiteral("btnClearText"));
    btnUseCurrentProjectAsBitmapFont = new QPushButton(QStringLiteral("Add current Project"), this);
    btnUseCurrentProjectAsBitmapFont->setObjectName(QStringLiteral("btnUseCurrentProjectAsBitmapFont"));
    for (QWidget* w : std::initializer_list<QWidget*>{checkBoxTransparentBackground, checkBoxRemapColors,
                                                      checkBoxLimitPreviewFontSize, btnClearText,
                                                      btnUseCurrentProjectAsBitmapFont})
        options->addWidget(w);
    layout->addLayout(options);

    PaintBoxPreview = new QWidget(this);
    PaintBoxPreview->setObjectName(QStringLiteral("PaintBoxPreview"));
    PaintBoxPreview->setMinimumHeight(80);
    // The preview is a plain QWidget; eventFilter does its painting, which saves a subclass.
    PaintBoxPreview->installEventFilter(this);
    layout->addWidget(PaintBoxPreview, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgCreateTextBrush::accept);
    connect(cancel, &QPushButton::clicked, this, &TDlgCreateTextBrush::reject);

    // Each text change restarts the 200 ms wait, so the preview is redrawn once typing pauses and
    // not for every key.
    previewTimer.setInterval(200);
    previewTimer.setSingleShot(true);
    connect(&previewTimer, &QTimer::timeout, this, [this] { PaintBoxPreview->update(); });
    connect(memoInputText, &QTextEdit::textChanged, this, [this] { previewTimer.start(); });

    const auto restyle = [this] { applyMemoFont(); };
    connect(comboBoxTrueTypeFonts, &QComboBox::currentTextChanged, this, restyle);
    connect(spinEditFontSize, &QSpinBox::valueChanged, this, restyle);
    connect(checkBoxLimitPreviewFontSize, &QCheckBox::toggled, this, restyle);
    for (QToolButton* b : {btnBold, btnItalic, btnUnderlined})
        connect(b, &QToolButton::toggled, this, restyle);
    // Changing the alignment toggles two buttons and runs this handler twice. It reads the state
    // from the buttons and not from the signal's argument, so the last run leaves the final
    // alignment in place.
    for (QToolButton* b : {btnLeftAligned, btnCenter, btnRightAligned})
        connect(b, &QToolButton::toggled, this, [this] {
            memoInputText->setAlignment(alignment());
            PaintBoxPreview->update();
        });
    // Listening to one radio button is enough, as it toggles whichever of the two is chosen.
    connect(radioButtonSystemFont, &QRadioButton::toggled, this, [this] { updateControlStates(); });
    connect(comboBoxBitmapFonts, &QComboBox::currentIndexChanged, this, [this] { bitmapFontChosen(); });
    // Every step of a value redraws the preview, but the values are stored only when editing ends,
    // by Enter or by leaving the field.
    for (QSpinBox* spin : {spinEditBitmapFontSpaceSize, spinEditBitmapFontLineDistance}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] { PaintBoxPreview->update(); });
        connect(spin, &QSpinBox::editingFinished, this, [this] { storePresets(); });
    }
    connect(checkBoxTransparentBackground, &QCheckBox::toggled, this, [this] { PaintBoxPreview->update(); });
    connect(btnClearText, &QPushButton::clicked, this, [this] {
        memoInputText->clear();
        PaintBoxPreview->update();
    });
    connect(btnUseCurrentProjectAsBitmapFont, &QPushButton::clicked, this, [this] {
        // The project's own pixels become a font; no undo step.
        if (CurrentProject == nullptr)
            return;
        CurrentProject->projectType = ptBitmapFont;
        CurrentProject->setUnsavedChanges(true);
        // Rebuilds the list after the type change, since refresh asks each project again whether
        // it is a font project and sets this button's state from the answer.
        refresh();
    });
    connect(btnSelectFontByDialog, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // Starts from chosenFont(), not from the text box, whose size may have been raised for
        // display.
        const QFont font = QFontDialog::getFont(&ok, chosenFont(), this);
        if (!ok)
            return;
        memoInputText->setFocus();
        comboBoxTrueTypeFonts->setCurrentText(font.family());
        btnBold->setChecked(font.bold());
        btnItalic->setChecked(font.italic());
        btnUnderlined->setChecked(font.underline());
        // pointSize() is -1 for a font sized in pixels, which ends up as 4 here. The bounds match
        // the range of the spin box.
        spinEditFontSize->setValue(std::clamp(font.pointSize(), 4, 300));
        applyMemoFont();
    });
    // The signals were not yet connected when the starting values were set, so the text box gets
    // its first font here.
    applyMemoFont();
}

// The font as picked, with its real size; the display limit is added in applyMemoFont.
QFont TDlgCreateTextBrush::chosenFont() const
{
    QFont font(comboBoxTrueTypeFonts->currentText());
    font.setPointSize(spinEditFontSize->value());
    font.setBold(btnBold->isChecked());
    font.setItalic(btnItalic->isChecked());
    font.setUnderline(btnUnderlined->isChecked());
    return font;
}

// Blank lines are kept as empty strings: "a", an empty line and "b" give three entries, and an
// empty text gives one empty entry.
QStringList TDlgCreateTextBrush::lines() const
{
    return memoInputText->toPlainText().split(QLatin1Char('\n'));
}

Qt::Alignment TDlgCreateTextBrush::alignment() const
{
    if (btnCenter->isChecked())
        return Qt::AlignHCenter;
    if (btnRightAligned->isChecked())
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void TDlgCreateTextBrush::applyMemoFont()
{
    QFont font = chosenFont();
    // The limit only makes small text readable here; OK hands over the real size.
    if (checkBoxLimitPreviewFontSize->isChecked() && font.pointSize() < PreviewLimitPoints)
        font.setPointSize(PreviewLimitPoints);
    memoInputText->setFont(font);
}

// The entry's data is the font's address kept as an integer. With nothing selected the data is an
// invalid QVariant, which converts to 0 and so to null. The pointer is not owned and holds only as
// long as its project or the font manager keeps the font.
const TBitmapFont* TDlgCreateTextBrush::currentBitmapFont() const
{
    return reinterpret_cast<const TBitmapFont*>(comboBoxBitmapFonts->currentData().value<quintptr>());
}

// Rebuilds the bitmap font list, restores the earlier selection where possible and brings the
// dependent controls in line. Runs on every show and after a project has been turned into a font.
void TDlgCreateTextBrush::refresh()
{
    TFontManager* fonts = FontManager();
    if (fonts != nullptr && !fonts->fontsLoaded())
        fonts->readFontFiles();
    // Must be read before the list is cleared. It is only compared with the new entries and not
    // followed, as its font may be gone by now.
    const TBitmapFont* remembered = currentBitmapFont();
    // Keeps clearing and refilling from calling bitmapFontChosen for passing selections; the call
    // further down does it once for the final one.
    const QSignalBlocker block(comboBoxBitmapFonts);
    comboBoxBitmapFonts->clear();
    // Open font projects first, their fonts cut afresh from the frames being edited.
    if (const TProjectManager* projects = ProjectManager())
        for (int32_t i = 0; i < projects->getCount(); ++i) {
            TProject* project = projects->getProject(i);
            // The glyphs come from the selected frame's indexed colour plane. A project is left
            // out if it lacks that plane, is not a font project or has no font object.
            const TFrame* color = project->getSelectedFramePlane(fctIndexedColor);
            if (!project->isFontProject() || project->bitmapFont() == nullptr || color == nullptr)
                continue;
            project->bitmapFont()->setData(
                *color, project->isAlphaEnabled() ? project->getSelectedFramePlane(fctAlpha) : nullptr);
            comboBoxBitmapFonts->addItem(project->getFilenameShortLabel(fnlmProjectOnly),
                                         QVariant::fromValue(reinterpret_cast<quintptr>(project->bitmapFont())));
        }
    if (fonts != nullptr)
        for (const auto& font : fonts->fonts())
            comboBoxBitmapFonts->addItem(font->name(), QVariant::fromValue(reinterpret_cast<quintptr>(font.get())));
    // Without a single bitmap font the choice is disabled and the dialog falls back to the system
    // font, so the mode cannot point at an empty list.
    radioButtonBitmapFont->setEnabled(comboBoxBitmapFonts->count() > 0);
    if (comboBoxBitmapFonts->count() == 0)
        radioButtonSystemFont->setChecked(true);
    // If the remembered font is not found, the first entry is taken; an empty list gets -1,
    // meaning no selection.
    int index = 0;
    for (int i = 0; i < comboBoxBitmapFonts->count(); ++i)
        if (comboBoxBitmapFonts->itemData(i).value<quintptr>() == reinterpret_cast<quintptr>(remembered))
            index = i;
    comboBoxBitmapFonts->setCurrentIndex(comboBoxBitmapFonts->count() > 0 ? index : -1);
    // Signals are still blocked, so the spacing of the selected font has to be loaded by hand.
    bitmapFontChosen();
    btnUseCurrentProjectAsBitmapFont->setEnabled(CurrentProject != nullptr && !CurrentProject->isFontProject());
    updateControlStates();
    applyMemoFont();
}

// Enables the controls of the active font kind. The preview area is hidden for a system font,
// since the text box already shows it.
void TDlgCreateTextBrush::updateControlStates()
{
    const bool system = radioButtonSystemFont->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{comboBoxTrueTypeFonts, spinEditFontSize, btnBold, btnItalic,
                                                      btnUnderlined, btnSelectFontByDialog})
        w->setEnabled(system);
    for (QWidget* w : std::initializer_list<QWidget*>{comboBoxBitmapFonts, spinEditBitmapFontSpaceSize,
                                                      spinEditBitmapFontLineDistance})
        w->setEnabled(!system);
    PaintBoxPreview->setVisible(!system);
    PaintBoxPreview->update();
}

// Loads the spacing stored for the selected font, or 2 for the space and 4 for the line gap if
// none is stored. With no selection the fields keep their values.
void TDlgCreateTextBrush::bitmapFontChosen()
{
    const QString name = comboBoxBitmapFonts->currentText();
    if (name.isEmpty())
        return;
    // While this is set storePresets does nothing, so the new font's space cannot be saved
    // together with the previous font's line gap.
    FLoadingPresets = true;
    spinEditBitmapFontSpaceSize->setValue(ReadRegistryInteger(PresetsSection, PresetName(name, "space"), 2));
    spinEditBitmapFontLineDistance->setValue(ReadRegistryInteger(PresetsSection, PresetName(name, "lineGap"), 4));
    FLoadingPresets = false;
    PaintBoxPreview->update();
}

// Writes both values under the current font's name, whichever of the two fields was edited.
void TDlgCreateTextBrush::storePresets()
{
    const QString name = comboBoxBitmapFonts->currentText();
    if (FLoadingPresets || name.isEmpty())
        return;
    WriteRegistryInteger(PresetsSection, PresetName(name, "space"), spinEditBitmapFontSpaceSize->value());
    WriteRegistryInteger(PresetsSection, PresetName(name, "lineGap"), spinEditBitmapFontLineDistance->value());
}

// Draws the text into FPreview at the size of the preview area. Every early return leaves the
// former image in place, which eventFilter then paints again.
void TDlgCreateTextBrush::renderPreview()
{
    auto* font = const_cast<TBitmapFont*>(currentBitmapFont());
    if (!radioButtonBitmapFont->isChecked() || font == nullptr)
        return;
    ++FPreviewRenders;
    // The spacing is set on the shared font object, the same one that accept hands over, and not
    // on a copy.
    font->setSpaceWidth(spinEditBitmapFontSpaceSize->value());
    font->setLineDistance(spinEditBitmapFontLineDistance->value());
    TBaseBitmap bitmap;
    // A widget without width or height still yields a bitmap of at least 1 x 1.
    if (!bitmap.resize(std::max(1, PaintBoxPreview->width()), std::max(1, PaintBoxPreview->height()), true))
        return;
    // Black unless the font has both a colour table and a transparent colour; a negative index
    // means it has none. Red 255, green 128 and blue 0 pack to 0xFF8000.
    uint32_t background = 0;
    if (font->RGBTable() != nullptr && font->transparentColor() >= 0) {
        const TRGBTableEntry& entry = (*font->RGBTable())[size_t(font->transparentColor() & 255)];
        background = uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
    }
    const bool transparent = checkBoxTransparentBackground->isChecked();
    // The top byte is alpha: 0xFF8000 becomes 0xFFFF8000 when opaque and stays 0x00FF8000 when
    // transparent.
    bitmap.fill(TPixel::fromDword(background | (transparent ? 0u : 0xFF000000u)));
    const Qt::Alignment align = alignment();
    TBitmapFontRenderer::renderText(*font, bitmap, 4, lines(),
                                    align == Qt::AlignHCenter ? taCenter
                                    : align == Qt::AlignRight ? taRightJustify
                                                              : taLeftJustify);
    // Has to come after the fill, which would otherwise paint over the pattern.
    if (transparent)
        ApplyTransparencyPattern(bitmap, TPixel::fromDword(0xFFFFFFFFu), TPixel::fromDword(0xFFC0C0C0u), 8);
    // The bitmap ends with this method, so FPreview takes a deep copy that owns its pixels.
    FPreview = WrapBaseBitmap(bitmap).copy();
}

// Paints PaintBoxPreview in place of the widget's own handler; returning true stops the event
// there. The image is rendered anew for each paint event, so calling update() is enough to show
// changed settings.
bool TDlgCreateTextBrush::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBoxPreview && event->type() == QEvent::Paint) {
        renderPreview();
        QPainter painter(PaintBoxPreview);
        painter.fillRect(PaintBoxPreview->rect(), Qt::black);
        if (!FPreview.isNull())
            painter.drawImage(0, 0, FPreview);
        return true;
    }
    return TBaseDialog::eventFilter(watched, event);
}

// Projects may have been opened, closed or edited since the last showing, so the list is renewed
// before the base class handles the event.
void TDlgCreateTextBrush::showEvent(QShowEvent* event)
{
    refresh();
    TBaseDialog::showEvent(event);
}

// Refuses a text made up of white space alone and keeps the dialog open, with a message if UI
// services are installed. Otherwise it stores the results before closing.
void TDlgCreateTextBrush::accept()
{
    if (memoInputText->toPlainText().trimmed().isEmpty()) {
        if (IUiServices* services = InstalledUiServices())
            services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.dlgCreateTextBrush.error.noTextGiven")),
                                        mtError, {mbOK});
        return;
    }
    // Null tells the caller that the system font applies, to be read from the text box.
    selectedBitmapFont = radioButtonBitmapFont->isChecked() ? currentBitmapFont() : nullptr;
    remapBrushColors = checkBoxRemapColors->isChecked();
    // Takes back the display limit: a font picked at 8 points but shown at 10 leaves the dialog at
    // 8.
    QFont font = memoInputText->font();
    font.setPointSize(spinEditFontSize->value());
    memoInputText->setFont(font);
    TBaseDialog::accept();
}
