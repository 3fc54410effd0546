#include "ui/common/message_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

struct TButtonKind
{
    TMsgDlgBtn button;
    QDialogButtonBox::StandardButton standard; // NoButton: a button of our own
    TModalResult result;
};

// In the order of TMsgDlgBtn. Qt has no "All" button: it gets its own.
constexpr TButtonKind ButtonKinds[] = {
    {mbYes, QDialogButtonBox::Yes, mrYes},
    {mbNo, QDialogButtonBox::No, mrNo},
    {mbOK, QDialogButtonBox::Ok, mrOk},
    {mbCancel, QDialogButtonBox::Cancel, mrCancel},
    {mbAbort, QDialogButtonBox::Abort, mrAbort},
    {mbRetry, QDialogButtonBox::Retry, mrRetry},
    {mbIgnore, QDialogButtonBox::Ignore, mrIgnore},
    {mbAll, QDialogButtonBox::NoButton, mrAll},
    {mbNoToAll, QDialogButtonBox::NoToAll, mrNoToAll},
    {mbYesToAll, QDialogButtonBox::YesToAll, mrYesToAll},
    {mbHelp, QDialogButtonBox::Help, mrNone},
    {mbClose, QDialogButtonBox::Close, mrClose},
};

const char* const ResultProperty = "modalResult";

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    return QStyle::SP_CustomBase; // none
}

// The word broken where its characters reach the width.
QString BrokenToWidth(const QString& word, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(word) <= width)
        return word;
    QString result;
    QString part;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end >= 0; end = characters.toNextBoundary()) {
        const QString character = word.mid(start, end - start);
        start = end;
        if (!part.isEmpty() && metrics.horizontalAdvance(part + character) > width) {
            result += part + u'\n';
            part.clear();
        }
        part += character;
    }
    return result + part;
}

} // namespace

QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (QString& line : lines) {
        QStringList words = line.split(u' ');
        for (QString& word : words)
            word = BrokenToWidth(word, metrics, width);
        line = words.join(u' ');
    }
    return lines.join(u'\n');
}

TMessageDialog::TMessageDialog(TMsgDlgType type, const QString& title, const QString& text, TMsgDlgButtons buttons,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QStyle::StandardPixmap icon = IconOf(type);
    if (icon != QStyle::SP_CustomBase) {
        auto* iconLabel = new QLabel(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop);
        layout->addWidget(iconLabel, 0, 0);
    }
    FTextLabel = new QLabel(text, this);
    FTextLabel->setTextFormat(Qt::PlainText);
    FTextLabel->setWordWrap(true);
    FTextLabel->setMinimumWidth(240);
    layout->addWidget(FTextLabel, 0, 1);

    FCheckBox = new QCheckBox(this);
    FCheckBox->hide();
    layout->addWidget(FCheckBox, 1, 1);

    auto* buttonBox = new QDialogButtonBox(this);
    if (buttons.isEmpty())
        buttons = {mbOK};
    for (const TButtonKind& kind : ButtonKinds) {
        if (!buttons.contains(kind.button))
            continue;
        QPushButton* button = kind.standard == QDialogButtonBox::NoButton
                                  ? buttonBox->addButton(tr("&All"), QDialogButtonBox::YesRole)
                                  : buttonBox->addButton(kind.standard);
        button->setProperty(ResultProperty, static_cast<int>(kind.result));
        FButtons[kind.button] = button;
    }
    // The box decides itself which buttons close it, not the button box's roles.
    connect(buttonBox, &QDialogButtonBox::clicked, this, &TMessageDialog::buttonClicked);
    layout->addWidget(buttonBox, 2, 0, 1, 2);

    for (TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry}) {
        if (QPushButton* button = FButtons[preferred]) {
            button->setDefault(true);
            button->setFocus();
            break;
        }
    }
}

void TMessageDialog::setCheckBox(const QString& caption, bool checked)
{
    FCheckBox->setText(caption);
    FCheckBox->setChecked(checked);
    FCheckBox->show();
}

bool TMessageDialog::isChecked() const
{
    return FCheckBox->isChecked();
}

QPushButton* TMessageDialog::button(TMsgDlgBtn button) const
{
    return FButtons[button];
}

int32_t TMessageDialog::execute()
{
    return exec();
}

void TMessageDialog::buttonClicked(QAbstractButton* clicked)
{
    if (clicked == FButtons[mbHelp]) {
        emit helpRequested();
        return;
    }
    done(clicked->property(ResultProperty).toInt());
}

int32_t TMessageDialog::escapeResult() const
{
    if (FButtons[mbCancel])
        return mrCancel;
    if (FButtons[mbNo])
        return mrNo;
    if (FButtons[mbOK])
        return mrOk;
    return mrCancel;
}

void TMessageDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        done(escapeResult());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageDialog::reject()
{
    done(mrCancel);
}

void TMessageDialog::setVisible(bool visible)
{
    // Before the dialog places itself by its size.
    if (visible) {
        fitTextWidthIntoScreen();
        fitTextIntoScreen();
    }
    QDialog::setVisible(visible);
}

int TMessageDialog::maximumTextWidth()
{
    const QScreen* shownOn = screen();
    if (shownOn == nullptr)
        return QWIDGETSIZE_MAX;
    layout()->activate();
    // As for the height, a quarter of the screen is left for the window's frame
    // and the desktop's panels; the icon and the margins take their share.
    return std::max(shownOn->availableGeometry().width() * 3 / 4 - (width() - FTextLabel->width()),
                    4 * fontMetrics().averageCharWidth());
}

// The box wraps its text at spaces only: a word wider than the screen allows
// (a long file name) would make the box wider than the screen, its buttons out
// of reach. Such a word is broken into lines instead, every part of it kept.
void TMessageDialog::fitTextWidthIntoScreen()
{
    if (FTextScroll != nullptr)
        return;
    const int widest = maximumTextWidth();
    if (FTextLabel->width() <= widest)
        return;
    FTextLabel->setMinimumWidth(std::min(FTextLabel->minimumWidth(), widest));
    FTextLabel->setText(BreakLongWords(FTextLabel->text(), FTextLabel->fontMetrics(), widest));
    layout()->activate();
}

// A text taller than the screen allows (a long list of files) scrolls inside
// the box, so that the box and its buttons stay on the screen.
void TMessageDialog::fitTextIntoScreen()
{
    const QScreen* shownOn = screen();
    if (shownOn == nullptr || FTextScroll != nullptr)
        return;
    layout()->activate();
    // A quarter of the screen is left for the window's frame and the desktop's panels.
    const int excess = height() - shownOn->availableGeometry().height() * 3 / 4;
    if (excess <= 0)
        return;
    const QSize text = FTextLabel->size();
    FTextScroll = new QScrollArea(this);
    FTextScroll->setFrameShape(QFrame::NoFrame);
    FTextScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTextScroll->setWidgetResizable(true);
    delete layout()->replaceWidget(FTextLabel, FTextScroll);
    FTextScroll->setWidget(FTextLabel);
    FTextScroll->setFixedSize(text.width() + FTextScroll->verticalScrollBar()->sizeHint().width(),
                              std::max(text.height() - excess, 4 * fontMetrics().height()));
    layout()->activate();
}
