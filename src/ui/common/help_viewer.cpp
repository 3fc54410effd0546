/*
 * Finds the help page that belongs to a window and hands its address to the browser. The help
 * key's path runs from the active window to its C++ class name, through a lookup table to a page
 * name, and then to either a local file or the web site, depending on a preference. Every address
 * leaves through one function, which uses a replaceable opener or the desktop's. The opener and
 * the folder override are the only changeable state; both live in function-local statics, and an
 * empty value of either means the default.
 */
#include "ui/common/help_viewer.h"

#include "core/build_settings.h"
#include "core/file_utils.h"
#include "core/preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {

const QString DefaultPage = QStringLiteral("main.htm");

struct TPageOfClasses
{
    const char* page;
    // Up to six classes; the rest null.
    const char* classes[6];
};

// Rows are grouped by page, and a class without a row gets DefaultPage. If a class stood in two
// rows the later one would win, because Pages inserts in table order.
const TPageOfClasses PageMap[] = {
    {"animationSpeedDlg.htm", {"TDlgAnimationSpeed"}},
    {"animBrushSettingsDlg.htm", {"TDlgAnimBrushSettings"}},
    {"audioTrackSettingsDlg.htm", {"TDlgEditAudioFile"}},
    {"brushContainerWindow.htm", {"TDlgBrushContainer"}},
    {"colorConstraints.htm", {"TDlgColorConstraintSettings"}},
    {"colorEditDlg.htm", {"TDlgSingleColorEdit"}},
    {"colorImportDlg.htm", {"TDlgColorImport"}},
    {"createAnimationDlg.htm", {"TDlgCreate3DAnimation"}},
    {"createColorPaletteDlg.htm", {"TDlgCreateColorPalette"}},
    {"createTextDlg.htm", {"TDlgCreateTextBrush"}},
    {"exportTileLibraryDlg.htm", {"TDlgExportTileLibrary"}},
    {"formulaEditDlg.htm", {"TDlgFormulaSettings"}},
    {"frameRangeDlg.htm", {"TDlgFrameRange"}},
    {"gradientEditDlg.htm", {"TDlgEditGradient"}},
    {"gradientManagementDlg.htm", {"TDlgGradientSelect", "TDlgGradients"}},
    {"halftoneManagementDlg.htm", {"TDlgHalftonePatternManagement"}},
    {"importTileLibraryDlg.htm", {"TDlgImportTileLibrary"}},
    {"insertFramesDlg.htm", {"TDlgInsertFrames"}},
    {"keyboardShortcuts.htm", {"TDlgShortcutChangedInfo"}},
    {"keyboardShortcutsDlg.htm",
     {"TDlgChooseDuplicatedKeyboardShortcut", "TDlgEditKeyboardShortcut", "TDlgKeyboardShortCuts"}},
    {"keyFrameSettingsDlg.htm", {"TDlgEditKeyFrame"}},
    {"layerEffectSettingsDlg.htm", {"TDlgLayerRenderOptions"}},
    {"layerSettingsDlg.htm", {"TDlgLayerSettings"}},
    {"layersPrimer.htm", {"TDlgLayers"}},
    {"lightTableSettingsDlg.htm", {"TDlgLightTableSettings"}},
    {"loadAnimAsSingleImagesDlg.htm", {"TDlgLoadAnimationFromSingleImages"}},
    {"main.htm",
     {"TDlgInitialAppBehaviorDefinition", "TDlgIntro", "TDlgNotification", "TDlgNumberEdit", "TDlgSaveAllOptions",
      "TDlgStartupTips"}},
    {"menuView.htm", {"TDlgAddWindowLayout", "TDlgWindowLayoutSettings"}},
    {"modifyChannelBitsDlg.htm", {"TDlgColorChannels", "TDlgModifyColorChannel"}},
    {"movementDlg.htm", {"TDlgRotationPosition"}},
    {"multiLayerExportSettingsDlg.htm", {"TDlgAskLayerFlatteningOptions", "TDlgFrameExportSettings"}},
    {"newProjectDlg.htm", {"TDlgCreateProject"}},
    {"numberOfFramesDlg.htm", {"TDlgFrameCount"}},
    {"onScreenPalette.htm", {"TDlgFloatingPalette"}},
    {"paletteManagementDlg.htm", {"TDlgPaletteManagement"}},
    {"patternDrawSettingsDlg.htm", {"TDlgPatternDrawSettings"}},
    {"preferencesDlg.htm", {"TDlgPreferences"}},
    {"printDlg.htm", {"TDlgPrint"}},
    {"projectPresetEditDlg.htm", {"TDlgProjectPresetEdit"}},
    {"projectPresetManagementDlg.htm", {"TDlgProjectPresetManagement"}},
    {"projectSettingsDlg.htm", {"TDlgProjectSettings"}},
    {"quantizeColorsDlg.htm", {"TDlgColorQuantization", "TDlgReduceColors"}},
    {"replacePixelsDlg.htm", {"TDlgReplacePixels"}},
    {"resizeImageDlg.htm", {"TDlgResizeProject"}},
    {"saveAnimAsSingleImagesDlg.htm", {"TDlgSaveAnimationAsSingleImages"}},
    {"selectionBorderModificationDlg.htm", {"TDlgSelectionBorderModification"}},
    {"simplePaletteDlg.htm", {"TDlgColorPalette"}},
    {"spriteSheetLayoutDlg.htm", {"TDlgAnimStripLayout"}},
    {"spriteSheetSizeDlg.htm", {"TDlgAnimStripSize"}},
    {"stereoDrawingPrimer.htm", {"TDlgStereoDrawSettings"}},
    {"tileMapEngineConnectedProjectsSettingsDlg.htm",
     {"TDlgCreateNewConnectedTileMapProject", "TDlgTileMapConnectedProjects"}},
    {"tileMapEngineSettingsDlg.htm", {"TDlgTileMapEngineSettings"}},
    {"tileMappingDataExportDlg.htm", {"TDlgTileMappingDataExport"}},
    {"tilePaletteDlg.htm", {"TDlgTilePalette", "TDlgTileSetWindowSettings"}},
    {"tileSetSettingsDlg.htm", {"TDlgTileSettings"}},
    {"toolOptionsDlg.htm", {"TDlgToolOptions"}},
    {"transparentBrushColorDlg.htm", {"TDlgTransparentColor"}},
    {"workspace.htm", {"TAnimationWindow", "TDlgBasicColorPalette", "TmagnifyWindow", "TMainForm"}},
    {"zoomGridSettingsDlg.htm", {"TDlgDrawingGridSettings"}},
};

// Lower-cased class name -> page.
const QHash<QString, QString>& Pages()
{
    // Built on the first call and then kept. Keys are lower-cased here and the lookup lower-cases
    // its argument too; both are needed for the match to ignore case.
    static const QHash<QString, QString> pages = [] {
        QHash<QString, QString> map;
        for (const TPageOfClasses& entry : PageMap)
            for (const char* className : entry.classes)
                if (className != nullptr)
                    map.insert(QString::fromLatin1(className).toLower(), QString::fromLatin1(entry.page));
        return map;
    }();
    return pages;
}

// Returned by reference so that SetHelpFolder can write it. Being local to the function, the
// string is constructed on first use, whatever the order of static initialisation.
QString& HelpFolderOverride()
{
    static QString folder;
    return folder;
}

std::function<void(const QUrl&)>& UrlOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

void OpenUrl(const QUrl& url)
{
    // The opener is looked up at each call, so a replacement takes effect with the next page.
    if (UrlOpener())
        UrlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

QString GetHelpPageForClassName(const QString& className)
{
    // An empty name, which WindowClassName gives for a null window, finds no entry and yields the
    // start page.
    return Pages().value(className.toLower(), DefaultPage);
}

QString WindowClassName(const QWidget* window)
{
    if (window == nullptr)
        return QString();
    // The dynamic type, also for windows without a meta-object of their own.
    const char* mangled = typeid(*window).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    // If demangling fails, the mangled name is used; it matches no entry of the table, so the
    // start page results.
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(mangled);
    // Only the class itself counts, not its namespace.
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    // In "ui::TDlgFrameRange" the last "::" is at 2, so mid(4) leaves "TDlgFrameRange".
    return scope >= 0 ? name.mid(scope + 2) : name;
}

QString GetHelpPageForForm(const QWidget* window)
{
    return GetHelpPageForClassName(WindowClassName(window));
}

QString HelpFolder()
{
    if (!HelpFolderOverride().isEmpty())
        return HelpFolderOverride();
    return CombinePath(QCoreApplication::applicationDirPath(), QStringLiteral("help"));
}

void SetHelpFolder(const QString& folder)
{
    HelpFolderOverride() = folder;
}

QUrl OnlineHelpUrl(const QString& page)
{
    // The literal brings its own leading slash, so the site address is expected without a trailing
    // one.
    return QUrl(MakerSiteAddress() + QStringLiteral("/tessary/docs/onlinehelp/") + page);
}

void ShowOnlineHelp(const QString& page)
{
    OpenUrl(OnlineHelpUrl(page));
}

void ShowOnlineHelpAddress(const QUrl& url)
{
    OpenUrl(url);
}

void ShowHelpTopic(const QString& page)
{
    // Read on each call, so a changed preference applies at once. This branch returns before the
    // file check: only local pages are tested for existence.
    if (Preferences.useWebSiteHelp) {
        ShowOnlineHelp(page);
        return;
    }
    // A missing page is not reported, like a missing browser.
    const QString fileName = CombinePath(HelpFolder(), page);
    if (QFileInfo::exists(fileName))
        OpenUrl(QUrl::fromLocalFile(fileName));
}

void ShowHelpContents()
{
    ShowHelpTopic(DefaultPage);
}

void ShowHelpIndex()
{
    ShowHelpTopic(DefaultPage);
}

void ShowHelpForActiveWindow()
{
    // A modal window blocks input to the others, so it takes precedence over the active one.
    QWidget* active = QApplication::activeModalWidget();
    if (active == nullptr)
        active = QApplication::activeWindow();
    // With none of the program's windows active nothing opens, not even the start page.
    if (active == nullptr)
        return;
    // The name serves both the exclusion and the page lookup. Unlike the lookup, the comparison
    // below is case-sensitive, and as the name is that of the dynamic type, a class derived from
    // either of the two is not excluded.
    const QString className = WindowClassName(active);
    if (className == u"TDlgKeyboardShortCuts" || className == u"TDlgEditKeyboardShortcut")
        return;
    ShowHelpTopic(GetHelpPageForClassName(className));
}

void SetHelpUrlOpener(std::function<void(const QUrl&)> opener)
{
    // Local and online pages both go through OpenUrl, so one opener receives every address.
    UrlOpener() = std::move(opener);
}
