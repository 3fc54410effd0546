#pragma once

// TBooleanMapOperations: derives a new mask from a mask by looking at each
// pixel's neighbourhood. The shape operations stamp a square or round pen at
// the pixels just inside or just outside the set area, which grows or shrinks
// the selection or turns it into a band along its border.
//
// Pixels beyond the mask's edge count as not set, so set pixels on the edge
// are inside-border pixels.

#include <cstdint>
#include <memory>

#include "base/boolean_map.h"

class TBooleanMapOperations
{
public:
    // How a pixel and its 8 neighbours look.
    enum TDotType : int32_t {
        dtOutside,          // not set, no neighbour set
        dtOutsideBorder,    // not set, an edge neighbour set
        dtOutsideSatellite, // not set, only diagonal neighbours set
        dtInsideBorder,     // set, an edge neighbour not set
        dtInside,           // set, all 8 neighbours set
        dtInsideSatellite,  // set, the 4 edge neighbours set but a diagonal one not
    };
    using TDotTypes = uint32_t; // one bit per TDotType
    static constexpr TDotTypes dotTypeBit(TDotType type) { return TDotTypes{1} << type; }

    enum TShapeType : int32_t { stSquare, stCircle };

    // The four commands of the selection-border dialog.
    enum TSelectionBorderModifcationMode : int32_t { sbmmGrow, sbmmShrink, sbmmInsideBorder, sbmmOutsideBorder };

    class TOperation
    {
    public:
        virtual ~TOperation() = default;
        // Sets up `out` (of the input's size) before the walk; false when short of memory.
        virtual bool prepare(const TBooleanMap& in, TBooleanMap& out) = 0;
        virtual void process(const TBooleanMap& in, TBooleanMap& out, int32_t x, int32_t y, TDotType dotType) = 0;
        virtual void finalize(const TBooleanMap& in, TBooleanMap& out) = 0;
    };

    // Stamps a size x size pen (2 n - 1 for a requested size n) centred on
    // every pixel whose class is in FShapeDotTypes. Size 1 stamps only the
    // border class, so satellites (diagonal-only contact) are left out.
    class TShapeBasedOperation : public TOperation
    {
    public:
        // requestedSize below 1 counts as 1.
        TShapeBasedOperation(int32_t requestedSize, TShapeType shapeType, TDotType borderType,
                             TDotType satelliteType);
        // Builds the pen.
        bool prepare(const TBooleanMap& in, TBooleanMap& out) override;
        void process(const TBooleanMap& in, TBooleanMap& out, int32_t x, int32_t y, TDotType dotType) override;

        int32_t size() const { return FSize; }
        const TBooleanMap& shape() const { return FShape; }

    protected:
        int32_t FSize;
        TShapeType FShapeType;
        TBooleanMap FShape;
        TDotTypes FShapeDotTypes;
    };

    // The input with the stamps outside it.
    class TOperationGrow : public TShapeBasedOperation
    {
    public:
        TOperationGrow(int32_t size, TShapeType shapeType);
        bool prepare(const TBooleanMap& in, TBooleanMap& out) override;
        void finalize(const TBooleanMap&, TBooleanMap&) override {}
    };

    // The input without the stamps inside it.
    class TOperationShrink : public TShapeBasedOperation
    {
    public:
        TOperationShrink(int32_t size, TShapeType shapeType);
        bool prepare(const TBooleanMap& in, TBooleanMap& out) override;
        void finalize(const TBooleanMap& in, TBooleanMap& out) override;
    };

    // The stamps inside the input: a band along the inner side of the border.
    class TOperationInsideBorder : public TShapeBasedOperation
    {
    public:
        TOperationInsideBorder(int32_t size, TShapeType shapeType);
        bool prepare(const TBooleanMap& in, TBooleanMap& out) override;
        void finalize(const TBooleanMap& in, TBooleanMap& out) override;
    };

    // The stamps outside the input: a band along the outer side of the border.
    class TOperationOutsideBorder : public TShapeBasedOperation
    {
    public:
        TOperationOutsideBorder(int32_t size, TShapeType shapeType);
        bool prepare(const TBooleanMap& in, TBooleanMap& out) override;
        void finalize(const TBooleanMap& in, TBooleanMap& out) override;
    };

    TBooleanMapOperations() = delete;

    // The operation of a dialog mode.
    static std::unique_ptr<TShapeBasedOperation> createOperation(TSelectionBorderModifcationMode mode,
                                                                 int32_t size, TShapeType shapeType);

    // Applies the operation to the mask in place. Nothing happens for a null
    // operation or an empty mask. False, with the mask unchanged, when the
    // memory for the result cannot be had.
    static bool process(TBooleanMap& map, TOperation* operation);
};
