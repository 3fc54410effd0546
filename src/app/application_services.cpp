#include "app/application_services.h"

#include <QMessageBox>

#include "core/app_event_queue.h"
#include "core/language.h"
#include "core/message_timer.h"
#include "app/preference_module.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/cie_lab_cache.h"
#include "model/color/color_blend.h"
#include "model/paint/global_palette.h"
#include "model/imaging/color_sorter.h"
#include "app/qt_ui_services.h"

namespace {

QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// Shows a message that model code asked for through the bus and answers with
// the pressed button's result code.
int32_t ShowMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    struct ButtonMapping { TMsgDlgBtn button; QMessageBox::StandardButton standard; TModalResult result; };
    static const ButtonMapping mappings[] = {
        {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},       {mbClose, QMessageBox::Close, mrClose},
    };
    QMessageBox box(IconFor(type), QStringLiteral("Tessary"), text);
    QMessageBox::StandardButtons standardButtons;
    for (const ButtonMapping& m : mappings)
        if (buttons.contains(m.button))
            standardButtons |= m.standard;
    box.setStandardButtons(standardButtons ? standardButtons : QMessageBox::Ok);
    const int pressed = box.exec();
    for (const ButtonMapping& m : mappings)
        if (pressed == m.standard && buttons.contains(m.button))
            return m.result;
    return pressed == QMessageBox::Ok ? mrOk : mrCancel;
}

} // namespace

TApplicationServices::TApplicationServices()
{
    InitializeMessageTimerModule();
    InitializeAppEventQueue();
    InitializeUiEvents();
    SetMessageDialogPresenter(ShowMessageDialog);
    InitializeTextResources(ProgramFolder());
    InitializePreferenceModule();
    InitializeGlobalColorTable();
    InitializeCieLabCache();
    InitializeColorBlendModes();
    InitializeColorSorters();
    FUiServices = std::make_unique<TQtUiServices>();
    SetUiServices(FUiServices.get());
}

TApplicationServices::~TApplicationServices()
{
    SavePreferences();
    SetUiServices(nullptr);
    FUiServices.reset();
    TearDownColorSorters();
    TearDownColorBlendModes();
    TearDownCieLabCache();
    TearDownGlobalColorTable();
    TearDownPreferenceModule();
    TearDownLanguage();
    TearDownTextResources();
    SetMessageDialogPresenter(nullptr);
    TearDownUiEvents();
    TearDownAppEventQueue();
    TearDownMessageTimerModule();
}
