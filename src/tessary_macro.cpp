// tessary-macro: sends one macro to the running editor and prints its answer.
// Each argument is one line of the macro:
//     tessary-macro "GOTOFRAME(2)" "SENDFRAME"
// Exit status 0 with the answer on standard output; 1 when no editor answered.

#include <QString>
#include <QStringList>

#include <cstdio>

#include "platform/hand_over_channel.h"
#include "platform/macro_channel.h"

int main(int argc, char** argv)
{
    QStringList lines;
    for (int i = 1; i < argc; ++i)
        lines << QString::fromLocal8Bit(argv[i]);
    const QString folder = HandOverFolder();
    const std::optional<QString> answer =
        folder.isEmpty() ? std::nullopt : SendMacro(MacroSocketName(folder), lines.join(u'\n'));
    if (!answer) {
        std::fputs("tessary-macro: no running Tessary answered\n", stderr);
        return 1;
    }
    std::fputs(answer->toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
