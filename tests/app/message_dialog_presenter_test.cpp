/*
 * Answers a modal message box from a zero-delay timer queued before the box opens, so that the
 * box's own event loop runs the clicks, then compares the returned result with the button pressed
 * and checks what the driver saw meanwhile.
 */
#include "app/message_dialog_presenter.h"

#include "ui/common/message_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Presses `button` in the modal box that the presenter shows, after Help.
struct BoxDriver
{
    TMsgDlgBtn button;
    QString title;
    bool helpKeptItOpen = false;
    bool distinctAllButtons = false;

    void arm()
    {
        // The lambda keeps `this`, so the driver has to stay alive until the dialog call has
        // returned.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            title = box->windowTitle();
            distinctAllButtons = box->button(mbAll) != box->button(mbYesToAll);
            // Help has to come first, because the click on `button` ends the dialog.
            box->button(mbHelp)->click();
            helpKeptItOpen = box->isVisible();
            box->button(button)->click();
        });
    }
};

TEST(MessageDialogPresenter, AllAndYesToAllAreAnsweredApart)
{
    const struct
    {
        TMsgDlgBtn pressed;
        TModalResult expected;
    } cases[] = {{mbAll, mrAll}, {mbYesToAll, mrYesToAll}, {mbNo, mrNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        BoxDriver driver{c.pressed, {}};
        driver.arm();
        EXPECT_EQ(ShowMessageDialog("Overwrite the files?", mtConfirmation, {mbYes, mbNo, mbAll, mbYesToAll, mbHelp}),
                  c.expected);
        EXPECT_EQ(driver.title, "Tessary");
        EXPECT_TRUE(driver.distinctAllButtons);
        EXPECT_TRUE(driver.helpKeptItOpen);
    }
}

} // namespace
