#pragma once

#include <QString>

#include <memory>

#include "base/types.h"

class TFile;

// The colour stencil file ".stn": exactly 256 bytes, byte i the protection
// flag of colour index i (1 protected, 0 free), no header.
class TStencilFileAccessor
{
public:
    TStencilFileAccessor();
    ~TStencilFileAccessor();

    TStencilFileAccessor(const TStencilFileAccessor&) = delete;
    TStencilFileAccessor& operator=(const TStencilFileAccessor&) = delete;

    // Fills the flags only when the whole file was read; error text empty on
    // success.
    void load(TBoolArray8& flags, const QString& fileName, QString& error);
    void save(const TBoolArray8& flags, const QString& fileName, QString& error);

private:
    std::unique_ptr<TFile> ZFile;
};
