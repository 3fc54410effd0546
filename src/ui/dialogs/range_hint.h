#pragma once

// A line under a dialog's number fields that names the allowed range of the
// first field holding a number outside it, in the red of the dialogs' error
// lines. A dialog that greys out OK for such a number shows why beside it.

#include <QLabel>
#include <QString>

#include <cstdint>
#include <initializer_list>

struct TRangeHintField
{
    QString caption; // empty for a dialog's only field
    int32_t value;
    int32_t minimum;
    int32_t maximum;
};

// "Allowed: 1 to 9999", or with a caption "Width allowed: 1 to 250";
// "Allowed: none" for an empty range.
QString RangeHintText(const QString& caption, int32_t minimum, int32_t maximum);

class TRangeHint
{
public:
    // Creates the hidden label "labelRangeHint"; the dialog places it.
    explicit TRangeHint(QWidget* parent);

    QLabel* label() const { return FLabel; }
    // Shows the range of the first field outside its own and answers false;
    // hides the line and answers true when every field is inside.
    bool check(std::initializer_list<TRangeHintField> fields);

private:
    QLabel* FLabel;
};
