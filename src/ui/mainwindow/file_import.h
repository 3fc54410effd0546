#pragma once

#include <QString>

class TAnimationFileAccessor;
class TImageFileAccessor;
class TProject;

// Opens an image or an animation as a new project of its size (the menu
// commands with their options come with the import commands). The project
// is listed in the project manager; null with the error text set when the
// file cannot be read, and then nothing is left behind.
TProject* ImportImageAsProject(const QString& fileName, TImageFileAccessor& reader, QString& error);
TProject* ImportAnimationAsProject(const QString& fileName, TAnimationFileAccessor& reader, QString& error);
