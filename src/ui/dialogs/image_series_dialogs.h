#pragma once

// Saving an animation as a series of single image files and loading one
// from them. TDlgSaveAnimationAsSingleImages edits the project's export
// settings plus destination folder, file name prefix, start index and file
// type; TDlgLoadAnimationFromSingleImages picks image files of one folder
// (in name order), where they are aligned and the true-colour import
// settings. The opener writes or reads the files.

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "ui/common/base_dialog.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeView;
class TFrameFrameExportSettings;
class TImageFileAccessor;
class TProject;

class TDlgSaveAnimationAsSingleImages : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgSaveAnimationAsSingleImages(QWidget* parent = nullptr);

    TProject* project = nullptr;
    // The offered writers and the chosen one (read after OK).
    std::vector<TImageFileAccessor*> fileAccessors;
    TImageFileAccessor* imageFileAccessor = nullptr;

    TFrameFrameExportSettings* FFrameFrameExportSettings;
    // The destination folder; without a stored one the project file's
    // folder, else the last series' folder.
    QString folder() const { return FFolder; }
    QLabel* DirLabel;
    QPushButton* btnChooseFolder;
    QLineEdit* editFileNamePrefix;
    QLineEdit* EditStartIndex;
    QComboBox* Filters;
    QPushButton* OKBtn;
    QPushButton* Button2;

    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFolder();
    void btnChooseFolderClick();

    // The destination, stored into the settings on OK.
    QString FFolder;
};

class TDlgLoadAnimationFromSingleImages : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgLoadAnimationFromSingleImages(QWidget* parent = nullptr);

    int32_t alignX = 0;
    int32_t alignY = 0;

    QTreeView* DirectoryListBox1;
    QLabel* DirLabel;
    QListWidget* FileListBox1;
    QComboBox* FilterComboBox1;
    QSpinBox* alignXSpinEdit;
    QSpinBox* alignYSpinEdit;
    QPushButton* Button1;
    QPushButton* btnOpen;
    QPushButton* Cancel;

    // The folder shown and the file names chosen in it, in list order.
    QString folder() const { return FFolder; }
    QStringList selectedFiles() const;
    void setFolder(const QString& folder);

    // "All Files|*.*|All supported Files|<patterns>|<one entry per reader>",
    // each extension once in the patterns.
    static QString readerFilter();

    void btnOpenClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFileList();

    QFileSystemModel* FFolders;
    QString FFolder;
    std::vector<QStringList> FFilterPatterns;
};
