/*
 * Loads the list of external tools from small ini files and checks which entries survive. The file
 * numbers its entries from 1 to 1024, possibly with gaps, while the loaded list is packed from
 * slot 0 and counted in pplugincount. Each test puts its own file, or none, into a temporary
 * folder.
 */
#include "core/plugin_settings.h"

#include "core/message_timer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT leaves only this helper, so a test whose file could not be written still runs on and
// fails at its own checks.
void WriteFile(const QString& name, const QByteArray& content)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(PluginSettingsTest, IncompleteEntriesAreSkippedAndTheListPacked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("plugins.ini");
    // An entry needs a name and an exe, while the shortcut may be absent. Entries 1, 3 and 1024
    // qualify and land in slots 0, 1 and 2; the missing entry 4 does not end the search.
    WriteFile(ini, "[plugins]\n"
                   "plugin1_name=Viewer\nplugin1_shortcut=Ctrl+1\nplugin1_exe=/usr/bin/viewer\n"
                   "plugin2_name=Broken\nplugin2_shortcut=Ctrl+2\n"
                   "plugin3_name=Editor\nplugin3_exe=/usr/bin/editor\n"
                   "plugin5_exe=/usr/bin/nameless\n"
                   "plugin1024_name=Last\nplugin1024_exe=/usr/bin/last\n");
    TPluginSettings settings;
    settings.pplugincount = 7;
    // Old content beyond the new count must be cleared too, not just hidden by the count.
    settings.pplugins[9].pname = QStringLiteral("stale");
    LoadPluginSettings(settings, ini);

    ASSERT_EQ(settings.pplugincount, 3);
    EXPECT_EQ(settings.pplugins[0].pname, QStringLiteral("Viewer"));
    EXPECT_EQ(settings.pplugins[0].pshortcut, QStringLiteral("Ctrl+1"));
    EXPECT_EQ(settings.pplugins[0].pexe, QStringLiteral("/usr/bin/viewer"));
    EXPECT_EQ(settings.pplugins[1].pname, QStringLiteral("Editor"));
    EXPECT_EQ(settings.pplugins[1].pshortcut, QString());
    EXPECT_EQ(settings.pplugins[2].pname, QStringLiteral("Last"));
    EXPECT_TRUE(settings.pplugins[3].pname.isEmpty());
    EXPECT_TRUE(settings.pplugins[9].pname.isEmpty());
}

TEST(PluginSettingsTest, MissingFileGivesNoTools)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPluginSettings settings;
    settings.pplugincount = 2;
    LoadPluginSettings(settings, dir.filePath("plugins.ini"));
    EXPECT_EQ(settings.pplugincount, 0);
}

TEST(PluginSettingsTest, AllSlotsFilledStaysInBounds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray content = "[plugins]\n";
    // arg replaces each %1 in the text, so one number fills both lines of an entry. Entry 1024
    // ends up in slot 1023, the last one.
    for (int n = 1; n <= 1024; ++n)
        content += QStringLiteral("plugin%1_name=T%1\nplugin%1_exe=/bin/t%1\n").arg(n).toLatin1();
    const QString ini = dir.filePath("plugins.ini");
    WriteFile(ini, content);
    TPluginSettings settings;
    LoadPluginSettings(settings, ini);
    EXPECT_EQ(settings.pplugincount, 1024);
    EXPECT_EQ(settings.pplugins[1023].pexe, QStringLiteral("/bin/t1024"));
}

} // namespace
