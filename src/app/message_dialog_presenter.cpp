#include "app/message_dialog_presenter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "core/file_utils.h"
#include "ui/common/base_form.h"
#include "ui/common/message_dialog.h"

namespace {

// The lines of the text that name files: a path on a line of its own and the
// lines after it up to an empty one (the files in that folder).
QStringList FileNameLines(const QString& text)
{
    QStringList lines;
    bool inList = false;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (line.startsWith(u'/'))
            inList = true;
        else if (line.isEmpty())
            inList = false;
        if (inList)
            lines.append(line);
    }
    return lines;
}

// A word (a name) wider than the box may grow, broken over lines where it
// reaches that width: the box stays on the screen and every part of it readable.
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

// The box wraps its text at spaces, which breaks a name apart where the user
// would look for it; the text is made as wide as its widest name (within the
// screen) instead, and only a word wider than that is broken, at the edge.
void KeepFileNamesWhole(TMessageDialog& box, const QString& text)
{
    const QStringList names = FileNameLines(text);
    if (names.isEmpty())
        return;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != text)
            continue;
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& name : names)
            widest = std::max(widest, metrics.horizontalAdvance(name) + metrics.averageCharWidth());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            widest = std::min(widest, screen->availableGeometry().width() * 3 / 4);
        label->setMinimumWidth(std::max(label->minimumWidth(), widest));
        QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        for (QString& line : lines) {
            QStringList words = line.split(u' ');
            for (QString& word : words)
                word = BrokenToWidth(word, metrics, widest - metrics.averageCharWidth());
            line = words.join(u' ');
        }
        label->setText(lines.join(u'\n'));
    }
}

} // namespace

int32_t ShowMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The debug log (switch -l) keeps what the user was told, as for the
    // boxes the windows show themselves.
    WriteLog(QStringLiteral("Message: ") + text, false);
    TMessageDialog box(type, QStringLiteral("Tessary"), text, buttons, TBaseForm::mainForm());
    KeepFileNamesWhole(box, text);
    return box.execute();
}
