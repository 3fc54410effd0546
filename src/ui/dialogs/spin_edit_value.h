#pragma once

#include <QSignalBlocker>
#include <QSpinBox>

// Sets a spin edit's value without running its change handlers.
inline void SetSpinValueWithoutEvent(QSpinBox* spinEdit, int value)
{
    const QSignalBlocker blocker(spinEdit);
    spinEdit->setValue(value);
}
