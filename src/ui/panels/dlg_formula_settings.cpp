/*
 * Edits one TFormula: title, type, fourteen formula texts, gradient limit and dither mode. The
 * formula pointer must be set before the dialog is shown; showEvent() copies the record into the
 * controls, and btnOkClick() copies them back and accepts once checkFormula() reports no error. A
 * text number picks the edit in textEdits, its object name and the field from FormulaText(), so
 * these orders have to agree.
 */
#include "ui/panels/dlg_formula_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "base/enumerations.h"

#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "tools/framework/math_lib.h"
#include "ui/common/dialog_presenters.h"

namespace {

constexpr int32_t MaxFormulaLength = 1024;

// A one-line memo: no line breaks, at most MaxFormulaLength characters.
class TFormulaEdit : public QPlainTextEdit
{
public:
    explicit TFormulaEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        // Typed and pasted text both pass through here: "a+", a line break and "b" become "a+b",
        // and 1030 characters are cut to the first 1024. The text is replaced just when something
        // was removed, because setPlainText() also resets the cursor and the undo history.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            QString text = toPlainText();
            QString cleaned = text;
            cleaned.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            cleaned.truncate(MaxFormulaLength);
            if (cleaned != text) {
                // Without the blocker, setPlainText() would emit textChanged and enter this
                // handler again.
                const QSignalBlocker blocker(this);
                setPlainText(cleaned);
                moveCursor(QTextCursor::End);
            }
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // An ignored key goes on to the parent widgets, so Enter can reach the dialog's
            // default button instead of adding a line.
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// Maps a text number to its field, for reading and writing. Seven left button texts come first,
// then the right button ones in the same order. The number is not checked and must lie between 0
// and TextCount - 1; the pointer is valid as long as the formula lives.
QByteArray* FormulaText(TFormula& formula, int32_t text)
{
    QByteArray* texts[TDlgFormulaSettings::TextCount] = {
        &formula.formulaIndexed,  &formula.formulaRed,        &formula.formulaGreen,      &formula.formulaBlue,
        &formula.formulaHue,      &formula.formulaSaturation, &formula.formulaBrightness, &formula.formulaIndexed2,
        &formula.formulaRed2,     &formula.formulaGreen2,     &formula.formulaBlue2,      &formula.formulaHue2,
        &formula.formulaSaturation2, &formula.formulaBrightness2};
    return texts[text];
}

void ShowError(const QString& text)
{
    ExecuteMessage(text, mtError, {mbOK});
}

} // namespace

// Builds one page per formula type from a table, with an inner tab for each mouse button. The loop
// fills the fourteen entries of textEdits, which showEvent() and btnOkClick() use without a null
// test.
TDlgFormulaSettings::TDlgFormulaSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgFormulaSettings"));
    setWindowTitle(QStringLiteral("Formula Settings"));
    resize(796, 519);
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Title:"), this));
    editTitle = new QLineEdit(this);
    editTitle->setObjectName(QStringLiteral("editTitle"));
    editTitle->setMaxLength(80);
    titleRow->addWidget(editTitle, 1);
    layout->addLayout(titleRow);

    pageControlFormulaTypes = new QTabWidget(this);
    pageControlFormulaTypes->setObjectName(QStringLiteral("pageControlFormulaTypes"));
    // textCount tells how many entries of leftTexts and labels are used; the two extra zeros of
    // the Indexed page are fillers the loop does not read.
    struct TPage
    {
        const char* name;
        const char* caption;
        const char* heading;
        const char* variables;
        std::array<int32_t, 3> leftTexts;
        std::array<const char*, 3> labels;
        int32_t textCount;
    };
    // The page order has to follow TFormulaType: showEvent() uses the type as a tab index, and
    // btnOkClick() turns the tab index back into a type.
    const TPage pages[3] = {
        {"tabSheetIndexedFormula", "Indexed", "Formula modifying Color Index",
         "a... Image Pixel Index\nb... Brush Pixel Index\ngs... current Gradient Start\nge... current Gradient End\n"
         "x, y... Image x/y-Position\nwi, he... Image Width/Height\nbx, by... Brush x/y-Position\n"
         "bwi, bhe... Brush Width/Height\nfg... selected First Color\nbg... selected Second Color",
         {txIndexed, 0, 0}, {"", "", ""}, 1},
        {"tabSheetRgbFormula", "RGB", "Formula modifying Color Channels RGB",
         "a... Image Pixel Index\nb... Brush Pixel Index\nar, ag, ab... Image Pixel RGB Values\n"
         "br, bg, bb... Brush Pixel RGB Values\nx, y... Image x/y-Position\nwi, he... Image Width/Height\n"
         "bx, by... Brush x/y-Position\nbwi, bhe... Brush Width/Height\nfgr, fgg, fgb... selected First RGB\n"
         "bgr, bgg, bgb... selected Second RGB\n(Leave Green and Blue empty to use the formula defined for Red.)\n"
         "Use different Formulas for right Click?",
         {txRed, txGreen, txBlue}, {"Red:", "Green:", "Blue:"}, 3},
        {"tabSheetHSBFormula", "HSB", "Formula modifying Color Channels HSB",
         "a... Image Pixel Index\nb... Brush Pixel Index\nah, as, ab... Image Pixel HSB Values\n"
         "bh, bs, bb... Brush Pixel HSB Values\nx, y... Image x/y-Position\nwi, he... Image Width/Height\n"
         "bx, by... Brush x/y-Position\nbwi, bhe... Brush Width/Height\nfgh, fgs, fgb... selected First HSB\n"
         "bgh, bgs, bgb... selected Second HSB",
         {txHue, txSaturation, txBrightness}, {"Hue:", "Sat:", "Bright:"}, 3},
    };
    constexpr const char* LeftNames[TextCount] = {
        "editFormulaIndexed", "editFormulaRed", "editFormulaGreen", "editFormulaBlue", "editFormulaHue",
        "editFormulaSaturation", "editFormulaBrightness", "editRightClickFormulaIndexed", "editRightClickFormulaRed",
        "editRightClickFormulaGreen", "editRightClickFormulaBlue", "editRightClickFormulaHue",
        "editRightClickFormulaSaturation", "editRightClickFormulaBrightness"};
    for (int32_t pageIndex = 0; pageIndex < 3; ++pageIndex) {
        const TPage& page = pages[pageIndex];
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(page.name));
        auto* sheetLayout = new QHBoxLayout(sheet);
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel(QString::fromLatin1(page.heading), sheet));
        auto* buttons = new QTabWidget(sheet);
        buttons->setTabPosition(QTabWidget::South);
        buttonPages[static_cast<size_t>(pageIndex)] = buttons;
        for (int32_t side = 0; side < 2; ++side) {
            auto* buttonPage = new QWidget;
            auto* form = new QFormLayout(buttonPage);
            for (int32_t field = 0; field < page.textCount; ++field) {
                // A right button text lies seven places after its left one: Green is at position
                // 2, so side 1 gives 2 + 7 = 9, "editRightClickFormulaGreen".
                const int32_t text = page.leftTexts[static_cast<size_t>(field)] + side * txIndexed2;
                auto* edit = new TFormulaEdit(buttonPage);
                edit->setObjectName(QString::fromLatin1(LeftNames[text]));
                edit->setFixedHeight(page.textCount == 1 ? 120 : 40);
                textEdits[static_cast<size_t>(text)] = edit;
                form->addRow(QString::fromLatin1(page.labels[static_cast<size_t>(field)]), edit);
            }
            buttons->addTab(buttonPage, side == 0 ? QStringLiteral("Left Mouse Button")
                                                  : QStringLiteral("Right Mouse Button"));
        }
        left->addWidget(buttons, 1);
        sheetLayout->addLayout(left, 1);
        sheetLayout->addWidget(new QLabel(QString::fromLatin1(page.variables), sheet));
        pageControlFormulaTypes->addTab(sheet, QString::fromLatin1(page.caption));
    }
    layout->addWidget(pageControlFormulaTypes, 1);

    checkBoxLimitToGradient = new QCheckBox(QStringLiteral("Limit Color Matching to current Gradient"), this);
    checkBoxLimitToGradient->setObjectName(QStringLiteral("checkBoxLimitToGradient"));
    layout->addWidget(checkBoxLimitToGradient);
    auto* ditherRow = new QHBoxLayout;
    lableDitherMode = new QLabel(QStringLiteral("Dither Mode"), this);
    lableDitherMode->setObjectName(QStringLiteral("lableDitherMode"));
    ditherRow->addWidget(lableDitherMode);
    ComboBoxDitherMode = new QComboBox(this);
    ComboBoxDitherMode->setObjectName(QStringLiteral("ComboBoxDitherMode"));
    ComboBoxDitherMode->addItems({QStringLiteral("No Dither"), QStringLiteral("Ordered"), QStringLiteral("Random")});
    ditherRow->addWidget(ComboBoxDitherMode);
    ditherRow->addStretch(1);
    layout->addLayout(ditherRow);

    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(box);
    // OK goes to btnOkClick() and not straight to accept(), so the checks there decide whether the
    // dialog closes.
    connect(ok, &QPushButton::clicked, this, &TDlgFormulaSettings::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pageControlFormulaTypes, &QTabWidget::currentChanged, this,
            &TDlgFormulaSettings::pageControlFormulaTypesChange);
}

// Refills the controls on showing, so one dialog object can serve several formulas in turn.
void TDlgFormulaSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (formula == nullptr)
        return;
    editTitle->setText(formula->title);
    pageControlFormulaTypes->setCurrentIndex(formula->formulaType);
    // setCurrentIndex() emits nothing when the page is already current, so the visibility is
    // updated by a direct call.
    pageControlFormulaTypesChange();
    for (int32_t text = 0; text < TextCount; ++text)
        textEdits[static_cast<size_t>(text)]->setPlainText(QString::fromLocal8Bit(*FormulaText(*formula, text)));
    checkBoxLimitToGradient->setChecked(formula->limitToGradient);
    ComboBoxDitherMode->setCurrentIndex(formula->ditherType);
    editTitle->setFocus();
}

// The gradient limit and dither mode are offered for the RGB and HSB pages. Hidden controls keep
// their values, and btnOkClick() stores them too.
void TDlgFormulaSettings::pageControlFormulaTypesChange()
{
    const bool channels = pageControlFormulaTypes->currentIndex() != ftIndexed;
    checkBoxLimitToGradient->setVisible(channels);
    lableDitherMode->setVisible(channels);
    ComboBoxDitherMode->setVisible(channels);
}

// A built-in formula is refused before a field is changed, and an empty required text keeps the
// dialog open. The remaining steps store the values and test them before accept().
void TDlgFormulaSettings::btnOkClick()
{
    if (formula == nullptr)
        return;
    if (formula->builtIn) {
        ShowError(GetText(QStringLiteral("STRING_CONST.dlgFormulaSettings.defaultFormulaCanNotBeModified")));
        reject();
        return;
    }
    const int32_t page = pageControlFormulaTypes->currentIndex();
    // Just left button texts are required. RGB needs Red alone, since its page tells the user that
    // empty Green and Blue use the formula for Red; HSB needs its three texts.
    std::vector<int32_t> required;
    if (page == ftIndexed)
        required = {txIndexed};
    else if (page == ftRgb)
        required = {txRed};
    else
        required = {txHue, txSaturation, txBrightness};
    for (int32_t text : required) {
        QPlainTextEdit* edit = textEdits[static_cast<size_t>(text)];
        if (edit->toPlainText().isEmpty()) {
            // The left button page comes forward first, because a field on a hidden page cannot
            // show the focus.
            buttonPages[static_cast<size_t>(page)]->setCurrentIndex(0);
            edit->setFocus();
            ShowError(GetText(QStringLiteral("STRING_CONST.dlgFormulaSettings.enterFormula")));
            return;
        }
    }
    // checkFormula() reads the record and not the controls, so the values are copied before the
    // test.
    formula->title = editTitle->text();
    formula->formulaType = static_cast<TFormulaType>(page);
    // Texts of the pages not chosen are stored as well, so switching the type does not lose them.
    for (int32_t text = 0; text < TextCount; ++text)
        *FormulaText(*formula, text) = textEdits[static_cast<size_t>(text)]->toPlainText().toLocal8Bit();
    formula->limitToGradient = checkBoxLimitToGradient->isChecked();
    // A combo box without a selection reports -1, which max() turns into 0, the first entry.
    formula->ditherType = static_cast<TDitherType>(std::max(0, ComboBoxDitherMode->currentIndex()));
    const QString error = checkFormula(*formula);
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    accept();
}

// Evaluates the formula with fixed sample numbers and returns the library's error text, empty if
// there was none. The second variant runs when the first had no error, so the message shown
// belongs to the first problem found.
QString TDlgFormulaSettings::checkFormula(const TFormula& formula)
{
    // A library of its own: the user's list stays untouched.
    TMathLib library(false);
    // The library is given the address of a local copy, so evaluating does not touch the caller's
    // const formula.
    TFormula copy = formula;
    library.setFormula(&copy);
    TColorTable fallback;
    TColorTable* palette = GetActiveColorTable();
    TColorTable& colors = palette != nullptr ? *palette : fallback;
    const TGradientCollection* gradients = CurrentProject != nullptr ? CurrentProject->getGradients() : nullptr;
    const auto evaluate = [&](bool second) {
        library.initActiveFormula(second);
        library.calculateResult(1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 10, 20, 30, 40, colors, gradients);
        return library.getLastError();
    };
    QString error = evaluate(false);
    if (error.isEmpty())
        error = evaluate(true);
    // The copy is declared after the library and so is destroyed before it; the pointer is taken
    // back while it is still valid.
    library.setFormula(nullptr);
    return error;
}
