/*
 * Feeds short RTF strings to RtfToHtml and judges the result in two ways. ShownText() loads the
 * HTML into a QTextDocument and compares what a reader would see, while the colour, emphasis and
 * link tests search the markup itself.
 */
#include <gtest/gtest.h>

#include <QTextDocument>

#include "ui/panels/rtf_to_html.h"

namespace {

// What a reader sees: the converted HTML as plain text.
QString ShownText(const QString& rtf)
{
    QTextDocument document;
    document.setHtml(RtfToHtml(rtf));
    return document.toPlainText();
}

} // namespace

TEST(RtfToHtmlTest, ShowsTheTextWithoutTheControlWordsAndTables)
{
    struct TCase
    {
        const char* rtf;
        const char16_t* shown;
    };
    const TCase cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello\par World})", u"Hello\nWorld"},
        {R"({\rtf1{\colortbl;\red10\green10\blue10;}{\*\generator Writer 1.0;}Text})", u"Text"},
        {R"({\rtf1 a\{b\}c\\d})", u"a{b}c\\d"},
        {R"({\rtf1 caf\'e9 \'80})", u"caf\u00e9 \u20ac"},
        {R"({\rtf1\uc1 \u8364?5 and \u-3913?x})", u"\u20ac5 and \uf0b7x"},
        {R"({\rtf1 one\line two\tab three})", u"one\ntwo    three"},
        {R"({\rtf1{\info{\title Secret}}{\*\unknown hidden}shown})", u"shown"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShownText(QString::fromLatin1(c.rtf)), QString::fromUtf16(c.shown)) << c.rtf;
}

TEST(RtfToHtmlTest, CarriesColoursAndEmphasisFromTheColourTable)
{
    const QString html = RtfToHtml(QStringLiteral(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;})"
                                                  R"(\cf1 red \cf2\b navy bold\b0 \cf0 plain})"));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000;\">red ")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold;color:#000080;\">navy bold")));
    EXPECT_TRUE(html.contains(QStringLiteral(">plain")));
    // The empty first entry of the colour table means the default colour, so \cf0 must not turn
    // into an explicit black.
    EXPECT_FALSE(html.contains(QStringLiteral("color:#000000")));
}

TEST(RtfToHtmlTest, HyperlinkFieldsBecomeLinks)
{
    const QString html = RtfToHtml(QStringLiteral(
        R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "https://example.org/news?a=1&b=2"}}{\fldrslt{\ul here}}} now})"));
    // The ampersand has to be escaped inside the attribute.
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org/news?a=1&amp;b=2\">")));
    QTextDocument document;
    document.setHtml(html);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("See here now"));
}

TEST(RtfToHtmlTest, TextThatIsNotRichTextIsShownEscaped)
{
    // Without the escaping QTextDocument would take the tags as markup and drop them from the
    // text.
    EXPECT_EQ(ShownText(QStringLiteral("<b>not bold</b>\nline")), QStringLiteral("<b>not bold</b>\nline"));
}

TEST(RtfToHtmlTest, BrokenInputEndsWithoutLosingTheTextRead)
{
    // Unbalanced groups and a control word cut off at the end.
    EXPECT_EQ(ShownText(QStringLiteral(R"({\rtf1 open {\b bold)")), QStringLiteral("open bold"));
    // Surplus closing braces do not end the text, and the lone backslash is dropped.
    EXPECT_EQ(ShownText(QStringLiteral(R"({\rtf1 text}}} more\)")), QStringLiteral("text more"));
    // One hex digit is not enough for a character, so only the text before it remains.
    EXPECT_EQ(ShownText(QStringLiteral(R"({\rtf1 cut \'4)")), QStringLiteral("cut "));
}
