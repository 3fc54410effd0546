#pragma once

// Settings fixed when the program is built: its version and the maker's web
// site (update check, online help, support and news pages).

#include <QString>

// "8.0.11.0".
QString BuildVersion();
// "8.0.11.0" -> "00008.00000.00011.00000": four groups of five digits; empty
// when the text is not four numbers.
QString FormatFileVersion(const QString& dottedVersion);

// The maker's web site without a closing "/", like "https://www.example.com".
// The environment variable TESSARY_MAKER_SITE replaces the build's address
// (test servers).
QString MakerSiteAddress();
