#pragma once

class TFrameHomeScreen;
class TMainForm;

// Lets the main window's home screen show the update check's result: the
// link to a newer version and the download page it opens.
void ShowUpdateStateOnHomeScreen(TMainForm& form);
// The same for one home screen: it also shows the news and the link anew
// when a check that runs in the background has stored its answers.
void ShowUpdateStateOn(TFrameHomeScreen& homeScreen);
