#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/color/cie_lab_cache.h"
#include "model/color/color_blend.h"
#include "platform/known_folders.h"

// Starting and stopping the services must give texts while they run and leave
// the preferences in the user's settings file afterwards.
TEST(ApplicationServices, StartGivesTextsAndStopSavesPreferences)
{
    QTemporaryDir configRoot;
    QTemporaryDir documents;
    ASSERT_TRUE(configRoot.isValid() && documents.isValid());
    TSettingsStore::setRootFolder(configRoot.path());
    SetDocumentsFolderOverride(documents.path());
    {
        TApplicationServices services;
        EXPECT_FALSE(GetText(QStringLiteral("STRING_CONST.0193")).isEmpty());
        EXPECT_NE(GetText(QStringLiteral("STRING_CONST.0193")), QStringLiteral("** Could not get Text **"));
        EXPECT_NE(GlobalCieLabCache(), nullptr);
        EXPECT_NE(GetColorBlendManager(), nullptr);
    }
    EXPECT_EQ(GlobalCieLabCache(), nullptr);
    EXPECT_EQ(GetColorBlendManager(), nullptr);
    const QString file = TSettingsStore::treeFileName(GetRegistryRootKey());
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("AppDir"), QString()).isEmpty(), false);
    TSettingsStore::setRootFolder(QString());
    SetDocumentsFolderOverride(QString());
}
