#pragma once

// The table of the tools the tool manager creates at start-up: the factory
// of each tool identifier's class. The tool set fills it (RegisterCanvasTools);
// an identifier without a class is absent. Whatever order the factories come
// in, the tools are created in the one fixed creation order below, so that a
// lookup by identifier finds the same tool first.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/enumerations.h"

class TCanvasTool;
class TDrawingFramework;

class TToolCreationTable
{
public:
    // Every tool receives the drawing framework.
    using TFactory = std::function<std::unique_ptr<TCanvasTool>(TDrawingFramework& drawingFramework)>;

    struct TEntry
    {
        TToolIdentifier identifier = tlUndefined;
        TFactory create;
    };

    // The 42 tool identifiers (every one but tlUndefined) in creation order.
    static const std::array<TToolIdentifier, TToolIdentifierCount - 1>& creationOrder();

    // A second factory for an identifier replaces the first; tlUndefined and
    // values outside the enumeration are ignored.
    void add(TToolIdentifier identifier, TFactory create);
    bool contains(TToolIdentifier identifier) const { return FFactories.count(identifier) != 0; }
    // The registered factories in creation order.
    std::vector<TEntry> entries() const;

private:
    std::map<TToolIdentifier, TFactory> FFactories;
};
