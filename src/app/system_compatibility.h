#pragma once

#include <QString>

#include <cstdint>

enum TSystemType : uint8_t { stWindows, stLinux, stMacOSX };
enum TWineType : uint8_t { wtNone, wtWine, wtCrossover };

// What kind of system the program runs on. This build is native: it never
// runs inside a Windows compatibility layer, so the host is the system
// itself. The documents folder named by "TS_DOCS_PATH" (or the user's
// "Documents" folder) is found as well; it counts only inside such a layer.
class TSystemCompatibility
{
public:
    TSystemCompatibility();

    bool wineWrapped() const { return FWineType != wtNone; }
    TWineType wineType() const { return FWineType; }
    TSystemType systemType() const { return FSystemType; }
    const QString& documentsFolder() const { return FDocumentsFolder; }

private:
    TWineType FWineType = wtNone;
    TSystemType FSystemType = stLinux;
    QString FDocumentsFolder;
};

// The instance of the running program; null outside start-up .. shut-down.
TSystemCompatibility* SystemCompatibility();
void SetSystemCompatibility(TSystemCompatibility* compatibility);
