#pragma once

// The gradients of one plane of a project, in the order the user sees them,
// with one of them selected. Stored as key/value pairs of an INI section;
// the alpha plane's keys carry the prefix "alpha-" so both planes can share
// one section.

#include "model/paint/gradient.h"
#include "model/image/plane_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCustomIniFile;

class TGradientCollection
{
public:
    using TGradientList = std::vector<std::unique_ptr<TGradient>>;

    explicit TGradientCollection(TFrameContainerType planeType);
    TGradientCollection(const TGradientCollection&) = delete;
    TGradientCollection& operator=(const TGradientCollection&) = delete;

    void clear();
    bool isEmpty() const { return FGradients.empty(); }
    int32_t getCount() const { return static_cast<int32_t>(FGradients.size()); }
    // Copies of the other's gradients (new identifiers), the same one selected.
    void assign(const TGradientCollection& other);
    // Gradient by gradient; identifiers and selection are not compared.
    bool equals(const TGradientCollection& other) const;

    // A new empty gradient at the end; the selection stays.
    TGradient* addGradient();
    // Selects the next one first when it was selected.
    void removeGradient(const TGradient* gradient);
    // Takes the gradient out and puts it back at the index (clamped to the list).
    void moveGradient(const TGradient* gradient, int32_t toIndex);
    // Null outside the list.
    TGradient* getGradient(int32_t idx) const;
    TGradient* getGradientById(const QString& id) const;
    // Position of the gradient with the same identifier; 0 when none matches.
    int32_t getGradientPosition(const TGradient* gradient) const;

    // Gradients that are not in the list are ignored.
    void setSelectedGradient(const TGradient* gradient);
    void setGradientIndex(int32_t index);
    void selectNextGradient(bool increase);

    void updateGradients(const TRGBTable8& rgbTable);
    bool hasGradientWithColorCycling() const;
    bool hasGradientWithMultiShade() const;
    TGradient* findFirstMultiShadeGradientWithColor(uint8_t color) const;

    // Any INI class: a project's settings file, a preset, the settings store.
    void save(TCustomIniFile& iniFile, const QString& section) const;
    void load(const TCustomIniFile& iniFile, const QString& section);

    const TGradientList& gradients() const { return FGradients; }
    TGradient* selectedGradient() const { return FSelectedGradient; }
    TFrameContainerType planeType() const { return FPlaneType; }

private:
    int32_t positionOf(const TGradient* gradient) const;
    QString key(const QString& name) const;
    QString gradientKey(int32_t gradient, const QString& name) const;

    TFrameContainerType FPlaneType;
    TGradient* FSelectedGradient = nullptr;
    TGradientList FGradients;
};
