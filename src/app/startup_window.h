#pragma once

#include <QMainWindow>
#include <memory>

// The editor's top-level window until the full main window takes its place.
std::unique_ptr<QMainWindow> CreateStartupWindow();
