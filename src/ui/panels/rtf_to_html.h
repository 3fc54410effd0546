#pragma once

#include <QString>

// Turns the rich text of the news document into HTML for a QTextBrowser,
// which shows no RTF. Understood: paragraphs and line breaks, tabs, bold,
// italic, underline, font sizes, text colours from the colour table, "\'hh"
// (Windows-1252) and "\uN" characters, and HYPERLINK fields as links.
// Everything else (fonts, style sheets, pictures, unknown destinations) is
// skipped; text outside any group and text that is not RTF at all come out
// as escaped plain text.
QString RtfToHtml(const QString& rtf);
