/*
 * Checks the padding of version texts, that the version read from the running test program equals
 * the build's own, and that an environment variable overrides the maker's site address.
 */
#include "core/build_settings.h"
#include "core/file_utils.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(BuildSettings, FormatsVersionsAsFourGroupsOfFiveDigits)
{
    struct TCase
    {
        const char* dotted;
        const char* formatted;
    };
    for (const TCase& c : {TCase{"8.0.11.0", "00008.00000.00011.00000"}, TCase{"12.3.4.99999", "00012.00003.00004.99999"},
                           TCase{"8.0.11", ""}, TCase{"8.0.x.0", ""}, TCase{"8.0.100000.0", ""}, TCase{"", ""}})
        EXPECT_EQ(FormatFileVersion(QString::fromLatin1(c.dotted)), c.formatted) << c.dotted;
}

// Only the running program carries a version; it is the build's, never empty.
TEST(BuildSettings, TheProgramFileCarriesTheBuildsVersion)
{
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), FormatFileVersion(BuildVersion()));
    EXPECT_FALSE(GetFileVersionText(QCoreApplication::applicationFilePath()).isEmpty());
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh")), QString());
}

TEST(BuildSettings, TheEnvironmentReplacesTheMakersSite)
{
    // Set with a trailing slash and expected back without it.
    qputenv("TESSARY_MAKER_SITE", "http://127.0.0.1:8000/");
    EXPECT_EQ(MakerSiteAddress(), "http://127.0.0.1:8000");
    qunsetenv("TESSARY_MAKER_SITE");
    EXPECT_TRUE(MakerSiteAddress().startsWith("http"));
}

} // namespace
