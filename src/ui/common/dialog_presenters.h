#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/message_dialog_types.h"

class QWidget;

// The windows' modal questions go through these two presenters, so that a
// test can answer them in place of the user. Unset, a message box and the
// platform's file dialog are shown.

struct TFileDialogRequest
{
    enum TKind : uint8_t { fdOpen, fdSave };
    TKind kind = fdOpen;
    QString title;
    QString folder;
    // Proposed name, without folder.
    QString fileName;
    // "Name|*.ext|Other|*.a;*.b": pairs of display name and masks.
    QString filter;
    // Added to a chosen name without extension when saving.
    QString defaultSuffix;
    // The 1-based pair of the filter shown first; 0 the first.
    int32_t filterIndex = 0;
};

// What the user chose in a file dialog: the file's full path and the 1-based
// pair of the filter picked in the type list (0: the one it was opened with).
struct TFileDialogAnswer
{
    // A path alone (what a test's presenter may answer): the type list untouched.
    TFileDialogAnswer(QString file, int32_t pickedFilter = 0) : fileName(std::move(file)), filterIndex(pickedFilter) {}
    QString fileName;
    int32_t filterIndex = 0;
};

// Nothing when the dialog was cancelled.
using TFileDialogPresenter =
    std::function<std::optional<TFileDialogAnswer>(QWidget* parent, const TFileDialogRequest&)>;
// The pressed button's TModalResult.
using TMessagePresenter = std::function<int32_t(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)>;

// An empty presenter restores the real dialog.
void SetFileDialogPresenter(TFileDialogPresenter presenter);
void SetMessagePresenter(TMessagePresenter presenter);

// The chosen file's full path.
std::optional<QString> ExecuteFileDialog(QWidget* parent, const TFileDialogRequest& request);
// The chosen file and the filter picked; an untouched type list answers the
// request's filterIndex (1 when it has none).
std::optional<TFileDialogAnswer> ExecuteTypedFileDialog(QWidget* parent, const TFileDialogRequest& request);
int32_t ExecuteMessage(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

// The "Name|mask|Name|mask" pattern as Qt's name filters ("Name (mask mask)");
// a trailing unpaired part is ignored.
QStringList FileDialogNameFilters(const QString& pattern);
