#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "app/documents_folder_setup.h"
#include "app/initial_app_behavior_dialog.h"
#include "app/single_instance.h"
#include "app/thumbnail_command.h"
#include "core/app_event_queue.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "model/image/base_bitmap.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "platform/known_folders.h"
#include "projectio/project_configurations.h"
#include "projectio/project_thumbnail.h"
#include "tools/framework/paint_mode_settings.h"
#include "support/modal_dialog_answer.h"

namespace {

const QStringList PlainStart{QStringLiteral("tessary")};

void WriteFile(const QString& fileName, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.flush(); // before the time is set, or closing sets it again
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A new user's start: empty settings store and documents folder.
class ProgramShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
    }
    void TearDown() override
    {
        TApplicationServices::setStepObserver({});
        SetDebugLogEnabled(false);
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
        // The first-run dialog applies the skin it shows.
        QApplication::setStyle(QStyleFactory::create(styleName));
        QApplication::setPalette(palette);
    }

    QString userData() const { return documents.path() + QStringLiteral("/Tessary - V8"); }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    const QString styleName = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
};

// The services stop in exactly the reverse order of their start; the checks
// of the documents folder come before anything reads the user's files, and
// the desktop registration comes last.
TEST_F(ProgramShellTest, StartsInOrderAndStopsInReverse)
{
    QStringList started;
    QStringList stopped;
    TApplicationServices::setStepObserver([&](const QString& step, bool starting) {
        (starting ? started : stopped).append(step);
    });
    WriteFile(GetDebugLogFileName(), "a log of the last run");
    {
        TApplicationServices services(PlainStart);
        ASSERT_TRUE(services.initialized());
        EXPECT_EQ(services.startedSteps(), started);
        EXPECT_NE(AppEventQueue(), nullptr);
        // The factory patterns reached the patterns folder; the preference
        // load listed them and gave the paint modes the default pattern.
        const THalftonePatternManager* patterns = HalftonePatternManager();
        ASSERT_NE(patterns, nullptr);
        EXPECT_TRUE(patterns->hasPattern(GetDefaultHalftonePatternFile()));
        TManagedHalftonePattern& paintModePattern = PaintModeSettings()->halftonePattern();
        EXPECT_EQ(paintModePattern.fileName(), GetDefaultHalftonePatternFile());
        THalftonePattern bayer8;
        bayer8.setBayer8();
        ASSERT_EQ(paintModePattern.pattern().width(), 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(paintModePattern.pattern().getInt(x, y), bayer8.getInt(x, y)) << x << "," << y;
        // The old log went before anything of this start could be written to it.
        EXPECT_FALSE(QFile::exists(GetDebugLogFileName()));
    }
    QStringList reversed(started.rbegin(), started.rend());
    EXPECT_EQ(stopped, reversed);
    ASSERT_FALSE(started.isEmpty());
    EXPECT_EQ(started.first(), QStringLiteral("debug log"));
    EXPECT_EQ(started.last(), QStringLiteral("mouse wheel"));
    const auto at = [&](const char* step) { return started.indexOf(QString::fromLatin1(step)); };
    for (const char* step : {"texts", "write test", "factory data", "preset merge", "preset check", "preferences",
                             "project manager"})
        ASSERT_GE(at(step), 0) << step;
    EXPECT_LT(at("event bus"), at("notifications"));
    EXPECT_LT(at("texts"), at("write test"));
    EXPECT_LT(at("write test"), at("factory data"));
    EXPECT_LT(at("factory data"), at("preset merge"));
    EXPECT_LT(at("preset check"), at("preferences"));
    EXPECT_LT(at("file formats"), at("preferences"));
    EXPECT_LT(at("tile-map broker"), at("project manager"));
    // The shipped presets reached the user's list as built-in ones, with the
    // default preset the new-project dialog opens with on a first run: its
    // size is the one the dialog shows when no values are remembered yet.
    TProjectConfigurations presets;
    presets.loadPresets();
    ASSERT_FALSE(presets.presets().empty());
    for (const auto& preset : presets.presets())
        EXPECT_TRUE(preset->isBuiltIn()) << preset->id.toStdString();
    const TProjectPreset* first = presets.getById(QStringLiteral("preset_default_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->canvasWidth, 64);
    EXPECT_EQ(first->canvasHeight, 64);
}

// A documents folder that cannot be written (a plain file where the program's
// folder belongs) is named to the user, and nothing after the check starts;
// what did start is stopped again and no window is left.
TEST_F(ProgramShellTest, RefusesAnUnwritableDocumentsFolder)
{
    WriteFile(userData(), "not a folder");
    QString shownText;
    WhenModalOpen<QDialog>([&](QDialog& box) {
        for (const QLabel* label : box.findChildren<QLabel*>())
            shownText += label->text();
        box.reject();
    });
    QStringList started;
    QStringList stopped;
    TApplicationServices::setStepObserver([&](const QString& step, bool starting) {
        (starting ? started : stopped).append(step);
    });
    {
        TApplicationServices services(PlainStart);
        EXPECT_FALSE(services.initialized());
        EXPECT_EQ(started.last(), QStringLiteral("write test"));
    }
    EXPECT_TRUE(shownText.contains(QStringLiteral("could not be stored in your Documents Folder"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(userData())) << shownText.toStdString();
    EXPECT_EQ(stopped.size(), started.size() - 1); // all but the refusing step
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    EXPECT_FALSE(QFile::exists(TSettingsStore::treeFileName(GetRegistryRootKey())));
}

// Factory files are copied when the user's copy is missing or older; a newer
// one stays, and the palettes of the exclusion list are never copied.
TEST_F(ProgramShellTest, CopiesFactoryDataByAgeAndExclusion)
{
    QTemporaryDir program;
    const QDateTime now = QDateTime::currentDateTime();
    const QString factory = program.path();
    WriteFile(factory + QStringLiteral("/palettes/win256.pal"), "factory 256", now);
    WriteFile(factory + QStringLiteral("/palettes/newer.pal"), "factory newer", now.addDays(-2));
    WriteFile(factory + QStringLiteral("/palettes/older.pal"), "factory older", now);
    WriteFile(factory + QStringLiteral("/palettes/fresh.pal"), "factory fresh", now);
    WriteFile(factory + QStringLiteral("/palettes/notes.txt"), "not a palette", now);
    WriteFile(factory + QStringLiteral("/samples/sub/sample.tsr"), "sample", now);
    WriteFile(factory + QStringLiteral("/") + ProjectPresetsFileName, "[.info]\nversion=9\n", now);
    const QString palettes = GetPalettesFolder();
    WriteFile(palettes + QStringLiteral("newer.pal"), "user newer", now.addDays(-1));
    WriteFile(palettes + QStringLiteral("older.pal"), "user older", now.addDays(-1));
    WriteFile(TProjectConfigurations::userPresetsFileName(), "[.info]\nversion=1\n", now.addDays(-1));

    CopyFactoryData(factory);

    EXPECT_FALSE(QFile::exists(palettes + QStringLiteral("win256.pal")));
    EXPECT_EQ(ReadFile(palettes + QStringLiteral("newer.pal")), "user newer");
    EXPECT_EQ(ReadFile(palettes + QStringLiteral("older.pal")), "factory older");
    EXPECT_EQ(ReadFile(palettes + QStringLiteral("fresh.pal")), "factory fresh");
    EXPECT_FALSE(QFile::exists(palettes + QStringLiteral("notes.txt")));
    EXPECT_EQ(ReadFile(GetSamplesFolder() + QStringLiteral("sub/sample.tsr")), "sample");
    // The user's presets are merged with the factory ones, never replaced.
    EXPECT_EQ(ReadFile(TProjectConfigurations::userPresetsFileName()), "[.info]\nversion=1\n");
}

// Only a newer shipped list is merged and written; an equal or older one
// leaves the user's file as it is.
TEST_F(ProgramShellTest, MergesOnlyANewerFactoryPresetList)
{
    QTemporaryDir program;
    const QDateTime now = QDateTime::currentDateTime();
    const QString user = TProjectConfigurations::userPresetsFileName();
    for (const char* shipped : {"[.info]\nversion=2\n", "[.info]\nversion=3\n"}) {
        SCOPED_TRACE(shipped);
        WriteFile(program.path() + QStringLiteral("/") + ProjectPresetsFileName, shipped, now);
        WriteFile(user, "[.info]\n  version = 3\n", now);
        MergeProjectPresets(program.path());
        EXPECT_EQ(ReadFile(user), "[.info]\n  version = 3\n");
    }
    WriteFile(program.path() + QStringLiteral("/") + ProjectPresetsFileName, "[.info]\nversion=4\n", now);
    MergeProjectPresets(program.path());
    TProjectConfigurations merged;
    merged.loadPresets();
    EXPECT_EQ(merged.fileVersion(), 4);
}

// The first-run dialog shows the skin its list has chosen: dark while "Dark
// Mode" is preselected, light as soon as "Light Mode" is picked, and the
// preference's skin again when it closes without OK.
TEST_F(ProgramShellTest, FirstRunDialogWearsTheChosenSkin)
{
    AppPresets.initialAppBehaviorDefined = false;
    Preferences.useDarkSkin = true;
    int darkGrey = -1;
    int lightGrey = -1;
    WhenModalOpen<TDlgInitialAppBehaviorDefinition>([&](TDlgInitialAppBehaviorDefinition& dialog) {
        EXPECT_EQ(dialog.comboBoxSkinning->currentText(), QStringLiteral("Dark Mode"));
        darkGrey = qGray(dialog.palette().color(QPalette::Window).rgb());
        dialog.comboBoxSkinning->setCurrentIndex(1);
        QApplication::processEvents(); // the windows take a new palette from the event loop
        lightGrey = qGray(dialog.palette().color(QPalette::Window).rgb());
        dialog.reject();
    });
    TDlgInitialAppBehaviorDefinition::process();
    EXPECT_LT(darkGrey, 80);
    EXPECT_GT(lightGrey, 160);
    EXPECT_FALSE(AppPresets.initialAppBehaviorDefined);
    EXPECT_TRUE(Preferences.useDarkSkin);
}

TEST_F(ProgramShellTest, FirstRunOkClearsTheAnimPaintingPreferences)
{
    AppPresets.initialAppBehaviorDefined = false;
    AppPresets.redefineAltKeyUsage = false;
    ExternalPresets.tools.animPainting = true;
    ExternalPresets.tools.stampAnimBrush = true;
    bool shown = false;
    WhenModalOpen<TDlgInitialAppBehaviorDefinition>([&](TDlgInitialAppBehaviorDefinition& dialog) {
        shown = true;
        // The boxes start unticked whatever is stored.
        EXPECT_FALSE(dialog.checkBoxPreferAnimPaining->isChecked());
        EXPECT_FALSE(dialog.checkBoxPreferAnimBrushStamping->isChecked());
        dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    TDlgInitialAppBehaviorDefinition::process();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(ExternalPresets.tools.animPainting);
    EXPECT_FALSE(ExternalPresets.tools.stampAnimBrush);
    EXPECT_TRUE(AppPresets.initialAppBehaviorDefined);
    EXPECT_TRUE(AppPresets.redefineAltKeyUsage);
    // Saved at once: the next start does not ask again.
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("Presets"), QStringLiteral("initialAppBehaviorDefined"), 0), 1);
}

TEST(HandOverArgumentTest, SendsEveryFileAsAnAbsolutePath)
{
    struct Case {
        QStringList arguments;
        QStringList expected;
    };
    const Case cases[] = {
        {{"tessary", "a.tsr"}, {"/work/here/a.tsr"}},
        {{"tessary", "-l", "sub/../b.tsr"}, {"/work/here/b.tsr"}},
        {{"tessary", "/abs/c.tsr", "d.tsr", "-l", "e.png"}, {"/abs/c.tsr", "/work/here/d.tsr", "/work/here/e.png"}},
        {{"tessary", "-l"}, {}},
        {{"tessary", "-", "--quit-at-idle"}, {}},
        {{"tessary"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandOverArguments(c.arguments, QStringLiteral("/work/here")), c.expected)
            << c.arguments.join(u' ').toStdString();
}

// The thumbnailer writes the preview in front of a project as a PNG no
// larger than asked; a file without one gives no PNG.
TEST(ThumbnailCommandTest, WritesTheLeadingPreviewAsPng)
{
    QTemporaryDir folder;
    TBaseBitmap preview;
    ASSERT_TRUE(preview.resize(256, 160, true));
    preview.setPixel(10, 20, TPixel::fromDword(0xFFFF0000));
    const QString project = folder.filePath(QStringLiteral("p.tsr"));
    WriteFile(project, EncodeBmp32(preview) + QByteArray("PK\x03\x04 the project follows", 24));

    const QString full = folder.filePath(QStringLiteral("full.png"));
    ASSERT_EQ(RunThumbnailCommand({project, full, QStringLiteral("256")}), 0);
    const QImage image(full);
    EXPECT_EQ(image.size(), QSize(256, 160));
    EXPECT_EQ(image.pixel(10, 20), 0xFFFF0000u);

    const QString small = folder.filePath(QStringLiteral("small.png"));
    ASSERT_EQ(RunThumbnailCommand({project, small, QStringLiteral("128")}), 0);
    EXPECT_EQ(QImage(small).size(), QSize(128, 80));

    // No preview, a preview claiming more bytes than the file has, a missing file.
    const QString text = folder.filePath(QStringLiteral("t.tsr"));
    WriteFile(text, "just text");
    QByteArray cut = EncodeBmp32(preview);
    cut.truncate(cut.size() / 2);
    const QString truncated = folder.filePath(QStringLiteral("cut.tsr"));
    WriteFile(truncated, cut);
    for (const QString& input : {text, truncated, folder.filePath(QStringLiteral("missing.tsr"))}) {
        const QString output = folder.filePath(QStringLiteral("none.png"));
        EXPECT_NE(RunThumbnailCommand({input, output, QStringLiteral("256")}), 0) << input.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

} // namespace
