#pragma once
// Transforms between two coordinate systems of the library: between the
// integer stores of two data systems, or between a view-bound system (a
// window's device mapping) and a data system. CoordSysCreateTransform
// clones both systems, compares them once and makes the variant that costs
// only what the pair needs: one that copies, one that runs the whole
// conversion chain, one that maps device integers linearly. The engine
// underneath is the program's own (coordsys/xform.h), on the two clones'
// records, so the library converts as the program does.
//
// Forward runs from the caller's source to its target, backward the other
// way; view to data from the view-bound (first) system to the other, data to
// view the other way. Integer results are rounded and clamped to
// +-1,000,000,000; device results to the device range.
#include <cstdint>

#include "coordsys/xform.h"
#include "gmlbridge/base/heap.h"

class CoordSys;

// The range a caller's output device takes (-32768 .. 32767 without one).
class CoordSysRangeProvider {
  public:
    virtual ~CoordSysRangeProvider() = default;
    virtual void DeviceRange(std::int32_t* lowest, std::int32_t* highest) const = 0;
};

class CoordSysTransform : public UtilHeapObject {
  public:
    virtual ~CoordSysTransform() = default;
    virtual void ViewIntToDataDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void ViewIntRectToDataDoubleRect(const IntRect* in, DRect* out) const = 0;
    virtual void ViewToDataInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void ViewRectToDataInt(const IntRect* in, IntRect* out) const = 0;
    // A device distance at the device centre in data units (its sign ignored).
    virtual std::int32_t ViewDistYToData(std::int16_t distance) const = 0;
    virtual std::int32_t ViewDistXToData(std::int16_t distance) const = 0;
    virtual void ViewToDataDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void ViewRectToDataDouble(const DRect* in, DRect* out) const = 0;
    virtual void ViewDoublesToDataInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void ViewDoubleRectToDataInt(const DRect* in, IntRect* out) const = 0;
    virtual void DataDoublesToViewInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void DataDoubleRectToViewInt(const DRect* in, IntRect* out) const = 0;
    virtual void DataToViewDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void DataRectToViewDouble(const DRect* in, DRect* out) const = 0;
    virtual void DataDoublesToDevice(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void DataDoubleRectToDevice(const DRect* in, IntRect* out) const = 0;
    virtual void ForwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void ForwardDoubleRect(const DRect* in, DRect* out) const = 0;
    virtual void ForwardDoublesToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void ForwardDoubleRectToInt(const DRect* in, IntRect* out) const = 0;
    virtual void BackwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void BackwardDoubleRect(const DRect* in, DRect* out) const = 0;
    virtual void BackwardDoublesToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void BackwardDoubleRectToInt(const DRect* in, IntRect* out) const = 0;
    virtual void DataToViewInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void DataRectToViewInt(const IntRect* in, IntRect* out) const = 0;
    // A data distance at the device centre in device units, 1 .. 32767.
    virtual std::int16_t DataDistYToView(std::int32_t distance) const = 0;
    virtual std::int16_t DataDistXToView(std::int32_t distance) const = 0;
    virtual void DataIntToViewDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void DataIntRectToViewDoubleRect(const IntRect* in, DRect* out) const = 0;
    virtual void DataIntToDevice(const IntPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void DataIntRectToDevice(const IntRect* in, IntRect* out) const = 0;
    virtual void ForwardIntToDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void ForwardIntRectToDoubleRect(const IntRect* in, DRect* out) const = 0;
    virtual void ForwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void ForwardIntRect(const IntRect* in, IntRect* out) const = 0;
    virtual void BackwardIntToDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void BackwardIntRectToDoubleRect(const IntRect* in, DRect* out) const = 0;
    virtual void BackwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void BackwardIntRect(const IntRect* in, IntRect* out) const = 0;
    // Rectangles that keep their size: a rotated rectangle keeps the mean
    // lengths of its edges instead of growing to its bounding box.
    virtual void ViewRectToDataSized(const IntRect* in, IntRect* out) const = 0;
    virtual void ViewDoubleRectToDataSized(const DRect* in, IntRect* out) const = 0;
    virtual void DataRectToViewSized(const IntRect* in, IntRect* out) const = 0;
    virtual void DataRectToViewDoubleSized(const IntRect* in, DRect* out) const = 0;
    virtual void DataRectToDeviceSized(const IntRect* in, IntRect* out) const = 0;
    virtual void ForwardRectSized(const IntRect* in, IntRect* out) const = 0;
    virtual void BackwardRectSized(const IntRect* in, IntRect* out) const = 0;
    virtual bool IsLinear() const = 0;
    virtual bool IsIdentity() const = 0;
};

// The variant that copies, and the base of the two others, which replace
// only its eight core operations. Each core operation takes integers or
// doubles (the other source is null) and writes integers or doubles.
class CoordSysTransformIdentity : public CoordSysTransform {
  public:
    // Takes the two systems (first the view-bound one) and the engine made
    // from their records.
    CoordSysTransformIdentity(CoordSys* first, CoordSys* second, const CoordTransform& engine,
                              const CoordSysRangeProvider* range);
    ~CoordSysTransformIdentity() override;
    CoordSysTransformIdentity(const CoordSysTransformIdentity&) = delete;
    CoordSysTransformIdentity& operator=(const CoordSysTransformIdentity&) = delete;

    void ViewIntToDataDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void ViewIntRectToDataDoubleRect(const IntRect* in, DRect* out) const override;
    void ViewToDataInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const override;
    void ViewRectToDataInt(const IntRect* in, IntRect* out) const override;
    std::int32_t ViewDistYToData(std::int16_t distance) const override;
    std::int32_t ViewDistXToData(std::int16_t distance) const override;
    void ViewToDataDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void ViewRectToDataDouble(const DRect* in, DRect* out) const override;
    void ViewDoublesToDataInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void ViewDoubleRectToDataInt(const DRect* in, IntRect* out) const override;
    void DataDoublesToViewInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void DataDoubleRectToViewInt(const DRect* in, IntRect* out) const override;
    void DataToViewDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void DataRectToViewDouble(const DRect* in, DRect* out) const override;
    void DataDoublesToDevice(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void DataDoubleRectToDevice(const DRect* in, IntRect* out) const override;
    void ForwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void ForwardDoubleRect(const DRect* in, DRect* out) const override;
    void ForwardDoublesToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void ForwardDoubleRectToInt(const DRect* in, IntRect* out) const override;
    void BackwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void BackwardDoubleRect(const DRect* in, DRect* out) const override;
    void BackwardDoublesToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void BackwardDoubleRectToInt(const DRect* in, IntRect* out) const override;
    void DataToViewInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const override;
    void DataRectToViewInt(const IntRect* in, IntRect* out) const override;
    std::int16_t DataDistYToView(std::int32_t distance) const override;
    std::int16_t DataDistXToView(std::int32_t distance) const override;
    void DataIntToViewDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void DataIntRectToViewDoubleRect(const IntRect* in, DRect* out) const override;
    void DataIntToDevice(const IntPoint* in, IntPoint* out, std::uint32_t count) const override;
    void DataIntRectToDevice(const IntRect* in, IntRect* out) const override;
    void ForwardIntToDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void ForwardIntRectToDoubleRect(const IntRect* in, DRect* out) const override;
    void ForwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const override;
    void ForwardIntRect(const IntRect* in, IntRect* out) const override;
    void BackwardIntToDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void BackwardIntRectToDoubleRect(const IntRect* in, DRect* out) const override;
    void BackwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const override;
    void BackwardIntRect(const IntRect* in, IntRect* out) const override;
    void ViewRectToDataSized(const IntRect* in, IntRect* out) const override;
    void ViewDoubleRectToDataSized(const DRect* in, IntRect* out) const override;
    void DataRectToViewSized(const IntRect* in, IntRect* out) const override;
    void DataRectToViewDoubleSized(const IntRect* in, DRect* out) const override;
    void DataRectToDeviceSized(const IntRect* in, IntRect* out) const override;
    void ForwardRectSized(const IntRect* in, IntRect* out) const override;
    void BackwardRectSized(const IntRect* in, IntRect* out) const override;
    bool IsLinear() const override;
    bool IsIdentity() const override;

    // The core operations.
    virtual void PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                               std::uint32_t count) const;
    virtual void PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                                std::uint32_t count) const;
    virtual void PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                                  std::uint32_t count) const;
    virtual void PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                                  std::uint32_t count) const;
    virtual void RectForward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const;
    virtual void RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const;
    virtual void RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const;
    virtual void RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const;

    // The two systems (first the view-bound one), owned by the transform.
    const CoordSys* First() const { return first_; }
    const CoordSys* Second() const { return second_; }
    bool SameAsFlag() const { return sameAs_; }

  protected:
    const CoordTransform& Engine() const { return engine_; }

  private:
    // Point by point through a core operation of doubles, then rounded and clamped.
    template <class Core>
    void DoublesToInt(Core core, const DPoint* in, IntPoint* out, std::uint32_t count) const;
    void DeviceRange(std::int32_t* lowest, std::int32_t* highest) const;

    CoordSys* first_;
    CoordSys* second_;
    bool identical_;
    bool sameAs_;
    bool linear_;
    const CoordSysRangeProvider* range_;
    CoordTransform engine_;
};

// The whole chain through both systems, from raw values to projection and
// datum and back, each step left out when the two systems share it.
class CoordSysTransformGeneral final : public CoordSysTransformIdentity {
  public:
    CoordSysTransformGeneral(CoordSys* first, CoordSys* second, const CoordTransform& engine,
                             const CoordSysRangeProvider* range, bool swapped, bool viewBound);
    void PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                       std::uint32_t count) const override;
    void PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                        std::uint32_t count) const override;
    void PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                          std::uint32_t count) const override;
    void PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                          std::uint32_t count) const override;
    void RectForward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;

    bool Swapped() const { return swapped_; }
    bool SameParamsFlag() const { return sameParams_; }
    bool SameParamsIgnoringAffineFlag() const { return sameParamsIgnoringAffine_; }
    bool SameDatumFlag() const { return sameDatum_; }
    bool ViewFlag() const { return view_; }

  private:
    bool swapped_;
    bool sameParams_;
    bool sameParamsIgnoringAffine_;
    bool sameDatum_;
    bool view_;
};

// A view of a data system that differs from the view's own only by scale and
// offset: device integers map onto data integers by one ratio per axis.
class CoordSysTransformLinear final : public CoordSysTransformIdentity {
  public:
    CoordSysTransformLinear(CoordSys* first, CoordSys* second, const CoordTransform& engine,
                            const CoordSysRangeProvider* range, bool swapped);
    void PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                       std::uint32_t count) const override;
    void PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                        std::uint32_t count) const override;
    void PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                          std::uint32_t count) const override;
    void PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                          std::uint32_t count) const override;
    void RectForward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;
    void RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD) const override;

    bool Swapped() const { return swapped_; }
    // The data-side point of the device origin and the data extent (0 stored as 1).
    IntRect DataArea() const;

  private:
    bool swapped_;
};

// A transform from source to target, owned by the caller, or null. Both
// systems stay the caller's: the transform keeps clones of them.
CoordSysTransform* CoordSysCreateTransform(const CoordSys* source, const CoordSys* target,
                                           const CoordSysRangeProvider* range);
