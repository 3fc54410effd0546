/*
 * Supplies the version and site address from build-time macros, and pads a dotted version to equal
 * widths, so that comparing two results as text orders them by number.
 */
#include "core/build_settings.h"

#include <QStringList>

#ifndef TESSARY_BUILD_VERSION
#define TESSARY_BUILD_VERSION "0.0.0.0"
#endif
#ifndef TESSARY_MAKER_SITE
#define TESSARY_MAKER_SITE "https://www.example.com"
#endif

QString BuildVersion()
{
    return QStringLiteral(TESSARY_BUILD_VERSION);
}

QString FormatFileVersion(const QString& dottedVersion)
{
    const QStringList parts = dottedVersion.split(u'.');
    if (parts.size() != 4)
        return QString();
    QStringList groups;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // Five digits hold at most 99999; a larger group would widen the text beyond its fixed 23
        // characters and break that ordering.
        if (!ok || value > 99999)
            return QString();
        groups.append(QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0')));
    }
    return groups.join(u'.');
}

QString MakerSiteAddress()
{
    QString site = qEnvironmentVariable("TESSARY_MAKER_SITE");
    if (site.isEmpty())
        site = QStringLiteral(TESSARY_MAKER_SITE);
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}
