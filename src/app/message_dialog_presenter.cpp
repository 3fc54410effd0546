#include "app/message_dialog_presenter.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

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
        widest = std::min(widest, box.maximumTextWidth());
        label->setMinimumWidth(std::max(label->minimumWidth(), widest));
        label->setText(BreakLongWords(text, metrics, widest - metrics.averageCharWidth()));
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
