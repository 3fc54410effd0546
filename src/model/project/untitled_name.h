#pragma once

#include <QString>

// The caption the next project made will carry ("Untitled" and its running
// number), read without drawing the number: a dialog shows it, the project
// made afterwards takes it.
QString NextUntitledProjectName();
