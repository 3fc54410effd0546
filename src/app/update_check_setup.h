#pragma once

class TMainForm;

// Lets the main window's home screen show the update check's result: the
// link to a newer version and the download page it opens.
void ShowUpdateStateOnHomeScreen(TMainForm& form);
