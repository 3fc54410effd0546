/*
 * Converts RTF to HTML in a single pass over the characters, without building a document tree.
 * Braces push and pop a stack of group states, control words change the state on top, and each
 * plain character goes to the place the current destination names: the HTML output, the colour
 * table, a field instruction or nowhere. Character formats become spans that open lazily, just
 * before visible output, so a format change without text after it leaves no markup. Input that
 * does not start as RTF bypasses the converter and is only escaped.
 */
#include "ui/panels/rtf_to_html.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <cstdint>

namespace {

// The characters Windows-1252 puts where Latin-1 has its C1 controls.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F equal their Unicode code points and pass straight through. For the
// others the table index is the byte less 0x80: 0x93 gives index 19, which holds 0x201C. Positions
// the code page leaves unassigned give the replacement character 0xFFFD.
QChar FromCp1252(int32_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(Cp1252High[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

// Decides what happens to a character. Text and FieldResult are the two destinations whose content
// reaches the HTML.
enum class TDestination : uint8_t { Text, Skip, ColorTable, FieldInstruction, FieldResult };

// The defaulted comparison covers every field, so a new field takes part in deciding whether a
// span can be continued.
struct TCharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t color = 0; // index into the colour table; 0 is the default colour
    int32_t fontSize = 0; // half points; 0 keeps the display's size

    bool operator==(const TCharFormat&) const = default;
};

// What an opening brace saves and a closing brace restores. A nested group starts as a copy of its
// parent, so it inherits format and destination.
struct TGroupState
{
    TCharFormat format;
    TDestination destination = TDestination::Text;
    int32_t unicodeSkip = 1;
    bool opensLink = false;
};

// Destinations whose content is never shown.
bool IsSkippedDestination(const QString& word)
{
    // Static, so the list is built on the first call only.
    static const QStringList skipped = {
        QStringLiteral("fonttbl"), QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
        QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("headerl"), QStringLiteral("headerr"),
        QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("object"), QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"), QStringLiteral("generator"),
        QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"), QStringLiteral("filetbl"), QStringLiteral("revtbl")};
    return skipped.contains(word);
}

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The address of a HYPERLINK field instruction; empty for other fields.
QString LinkTarget(const QString& instruction)
{
    // The keyword has nine letters, hence mid(9). A quoted target may contain spaces and runs to
    // the closing quote, or to the end if that is missing; an unquoted one ends at the first
    // space.
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString rest = trimmed.mid(9).trimmed();
    if (rest.startsWith(u'"')) {
        const qsizetype end = rest.indexOf(u'"', 1);
        return end > 0 ? rest.mid(1, end - 1) : rest.mid(1);
    }
    return rest.section(u' ', 0, 0);
}

// Good for one conversion, since position and output are not reset. It keeps a reference to the
// text, which must therefore outlive the converter.
class TRtfConverter
{
public:
    explicit TRtfConverter(const QString& rtf) : FText(rtf) {}

    QString convert()
    {
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos++);
            if (c == u'{')
                openGroup();
            else if (c == u'}')
                closeGroup();
            else if (c == u'\\')
                controlSymbolOrWord();
            else if (c != u'\r' && c != u'\n')
                text(c);
        }
        // The last run of text has no format change after it that would close its span.
        closeSpan();
        return QStringLiteral("<html><body>") + FHtml + QStringLiteral("</body></html>");
    }

private:
    TGroupState& state() { return FStack.last(); }

    void openGroup()
    {
        // The copy is what makes formats inherit. The link flag must not be inherited, or the
        // first nested group to close would end the link early.
        FStack.append(FStack.last());
        state().opensLink = false;
    }

    void closeGroup()
    {
        // The bottom state always stays, so state() remains valid even with surplus closing
        // braces.
        if (FStack.size() <= 1)
            return;
        const TGroupState closing = FStack.takeLast();
        // Groups nested in an instruction inherit its destination, so the target is evaluated only
        // when the outermost of them closes and the instruction is complete.
        if (closing.destination == TDestination::FieldInstruction && state().destination != TDestination::FieldInstruction)
            FPendingLink = LinkTarget(FInstruction);
        if (closing.opensLink) {
            // The span was opened inside the link and has to close before it for the tags to nest.
            closeSpan();
            FHtml += QStringLiteral("</a>");
        }
    }

    // Runs with FPos just after the backslash. A letter starts a word with an optional signed
    // number; anything else is a symbol of one character.
    void controlSymbolOrWord()
    {
        if (FPos >= FText.size())
            return;
        const QChar c = FText.at(FPos);
        if (!c.isLetter()) {
            ++FPos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = FPos;
        while (FPos < FText.size() && FText.at(FPos).isLetter() && FText.at(FPos).unicode() < 128)
            ++FPos;
        const QString word = FText.mid(start, FPos - start);
        bool hasNumber = false;
        int64_t number = 0;
        bool negative = false;
        if (FPos < FText.size() && FText.at(FPos) == u'-') {
            negative = true;
            ++FPos;
        }
        while (FPos < FText.size() && FText.at(FPos).isDigit() && FText.at(FPos).unicode() < 128) {
            hasNumber = true;
            // Further digits are consumed but ignored. The largest result is 999999999, which fits
            // the 32-bit parameter.
            if (number < 100000000)
                number = number * 10 + (FText.at(FPos).unicode() - u'0');
            ++FPos;
        }
        // One space belongs to the control word as its delimiter; a second one is text.
        if (FPos < FText.size() && FText.at(FPos) == u' ')
            ++FPos;
        controlWord(word, hasNumber, static_cast<int32_t>(negative ? -number : number));
    }

    void controlSymbol(QChar c)
    {
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            text(c);
            break;
        case u'~':
            text(QChar(0x00A0));
            break;
        case u'_':
            text(QChar(u'-'));
            break;
        case u'\'': {
            bool ok = false;
            const QString digits = FText.mid(FPos, 2);
            const int32_t byte = digits.toInt(&ok, 16);
            // Near the end of the input fewer than two digits may be left, so the position
            // advances by what was read; an incomplete or non-hex pair yields no character.
            FPos += digits.size();
            if (ok && digits.size() == 2)
                text(FromCp1252(byte));
            break;
        }
        case u'*':
            // Returns early because the flag has to survive until the next control word; the other
            // symbols clear it below.
            FIgnorable = true;
            return;
        case u'\r':
        case u'\n':
            lineBreak();
            break;
        default:
            break;
        }
        FIgnorable = false;
    }

    void controlWord(const QString& word, bool hasNumber, int32_t number)
    {
        const bool ignorable = FIgnorable;
        FIgnorable = false;
        // A switch without a number turns the property on: \b and \b1 start bold, \b0 ends it.
        const bool on = !hasNumber || number != 0;
        TCharFormat& format = state().format;
        if (word == u"par" || word == u"line")
            lineBreak();
        else if (word == u"tab")
            raw(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
        else if (word == u"b")
            format.bold = on;
        else if (word == u"i")
            format.italic = on;
        else if (word == u"ul")
            format.underline = on;
        else if (word == u"ulnone")
            format.underline = false;
        else if (word == u"cf")
            format.color = number;
        else if (word == u"fs")
            format.fontSize = number;
        else if (word == u"plain")
            format = TCharFormat{};
        else if (word == u"uc")
            state().unicodeSkip = qBound(0, number, 8);
        else if (word == u"u")
            unicodeChar(number);
        else if (word == u"emdash")
            text(QChar(0x2014));
        else if (word == u"endash")
            text(QChar(0x2013));
        else if (word == u"bullet")
            text(QChar(0x2022));
        else if (word == u"lquote")
            text(QChar(0x2018));
        else if (word == u"rquote")
            text(QChar(0x2019));
        else if (word == u"ldblquote")
            text(QChar(0x201C));
        else if (word == u"rdblquote")
            text(QChar(0x201D));
        else if (word == u"colortbl")
            state().destination = TDestination::ColorTable;
        else if (word == u"red" || word == u"green" || word == u"blue")
            colorComponent(word, number);
        else if (word == u"fldinst") {
            // Starts collecting afresh, so the text of an earlier field cannot run into this one.
            state().destination = TDestination::FieldInstruction;
            FInstruction.clear();
        } else if (word == u"fldrslt")
            fieldResult();
        else if (IsSkippedDestination(word) || (ignorable && word != u"fldinst"))
            state().destination = TDestination::Skip;
    }

    void unicodeChar(int32_t number)
    {
        // The number is a signed 16-bit value: -10179 becomes 55357, which is 0xD83D. A character
        // beyond 16 bits arrives as two such halves, appended one after the other.
        text(QChar(static_cast<char16_t>(number < 0 ? number + 65536 : number)));
        // The stand-in characters for readers without Unicode follow.
        for (int32_t skipped = 0; skipped < state().unicodeSkip && FPos < FText.size(); ++skipped) {
            const QChar next = FText.at(FPos);
            if (next == u'{' || next == u'}')
                break;
            // An escaped byte, a backslash, a quote and two digits, counts as one substitute.
            // Braces and other control words end the skipping, so groups stay balanced.
            if (next == u'\\' && FText.mid(FPos, 2) == QStringLiteral("\\'"))
                FPos += 4;
            else if (next == u'\\')
                break;
            else
                ++FPos;
        }
    }

    void colorComponent(const QString& word, int32_t number)
    {
        if (state().destination != TDestination::ColorTable)
            return;
        const int32_t value = qBound(0, number, 255);
        if (word == u"red")
            FColor.setRed(value);
        else if (word == u"green")
            FColor.setGreen(value);
        else
            FColor.setBlue(value);
        FColorDefined = true;
    }

    // Relies on the instruction group having closed before, which leaves its target pending. The
    // target is used once; a field without one shows its result as ordinary text.
    void fieldResult()
    {
        state().destination = TDestination::FieldResult;
        if (FPendingLink.isEmpty())
            return;
        closeSpan();
        FHtml += QStringLiteral("<a href=\"") + Escaped(FPendingLink) + QStringLiteral("\">");
        state().opensLink = true;
        FPendingLink.clear();
    }

    void text(QChar c)
    {
        switch (state().destination) {
        case TDestination::Skip:
            return;
        case TDestination::ColorTable:
            // A semicolon ends an entry. An entry without components is stored as an invalid
            // colour, so in a table starting with ";\red255\green0\blue0;" index 0 is the default
            // and index 1 is red.
            if (c == u';') {
                FColors.append(FColorDefined ? FColor : QColor());
                FColor = QColor(0, 0, 0);
                FColorDefined = false;
            }
            return;
        case TDestination::FieldInstruction:
            FInstruction += c;
            return;
        default:
            break;
        }
        openSpanFor(state().format);
        FHtml += Escaped(QString(c));
    }

    // Takes ready markup, since text() would escape the ampersand of an entity. It has to check
    // the destination itself for that reason.
    void raw(const QString& html)
    {
        const TDestination destination = state().destination;
        if (destination != TDestination::Text && destination != TDestination::FieldResult)
            return;
        openSpanFor(state().format);
        FHtml += html;
    }

    void lineBreak()
    {
        const TDestination destination = state().destination;
        if (destination != TDestination::Text && destination != TDestination::FieldResult)
            return;
        // Keeps the break outside any span; the next character reopens one if its format needs it.
        closeSpan();
        FHtml += QStringLiteral("<br>");
    }

    QString styleOf(const TCharFormat& format) const
    {
        QString style;
        if (format.bold)
            style += QStringLiteral("font-weight:bold;");
        if (format.italic)
            style += QStringLiteral("font-style:italic;");
        if (format.underline)
            style += QStringLiteral("text-decoration:underline;");
        // Index 0, an index past the table and an entry without a colour all leave the display's
        // own colour.
        if (format.color > 0 && format.color < FColors.size() && FColors[format.color].isValid())
            style += QStringLiteral("color:") + FColors[format.color].name() + u';';
        // Half points: \fs25 gives 12.5pt.
        if (format.fontSize > 0)
            style += QStringLiteral("font-size:%1pt;").arg(format.fontSize / 2.0);
        return style;
    }

    void openSpanFor(const TCharFormat& format)
    {
        // Consecutive characters of the same format share one span. Text without any style gets
        // none.
        if (FSpanOpen && format == FSpanFormat)
            return;
        closeSpan();
        const QString style = styleOf(format);
        FSpanFormat = format;
        if (style.isEmpty())
            return;
        FHtml += QStringLiteral("<span style=\"") + style + QStringLiteral("\">");
        FSpanOpen = true;
    }

    void closeSpan()
    {
        if (FSpanOpen)
            FHtml += QStringLiteral("</span>");
        FSpanOpen = false;
        FSpanFormat = TCharFormat{};
    }

    const QString& FText;
    qsizetype FPos = 0;
    QList<TGroupState> FStack{TGroupState{}};
    QList<QColor> FColors;
    QColor FColor{0, 0, 0};
    bool FColorDefined = false;
    bool FIgnorable = false;
    QString FInstruction;
    QString FPendingLink;
    QString FHtml;
    bool FSpanOpen = false;
    TCharFormat FSpanFormat;
};

} // namespace

// Leading white space does not hinder recognition. Plain text is escaped before the breaks are
// inserted, or their tags would be escaped too.
QString RtfToHtml(const QString& rtf)
{
    if (!rtf.trimmed().startsWith(QStringLiteral("{\\rtf"))) {
        QString html = Escaped(rtf);
        // Pairs go first; replacing the single line feed first would leave the carriage returns
        // behind.
        html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        html.replace(u'\n', QStringLiteral("<br>"));
        return QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");
    }
    return TRtfConverter(rtf).convert();
}
