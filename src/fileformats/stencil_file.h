#pragma once

#include <QString>

#include "base/types.h"

// The colour stencil file ".stn": exactly 256 bytes, byte i the protection
// flag of colour index i (1 protected, 0 free), no header. Errors name the
// file and say why.
class TStencilFileAccessor
{
public:
    // Fills the flags only when the whole file was read; error text empty on
    // success.
    void load(TBoolArray8& flags, const QString& fileName, QString& error);
    void save(const TBoolArray8& flags, const QString& fileName, QString& error);
};
