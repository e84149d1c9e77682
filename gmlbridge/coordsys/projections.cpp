// The factory of coordinate-system objects: the class of a projection type,
// its block set, and bounds or scale and offset after.
#include "gmlbridge/coordsys/projections.h"

namespace {

// Several types share a class, such as 3 and 19 or 8 and 21 to 24. The type is handed to the
// constructor so that objects of one class can still be told apart.
CoordSys* NewOfType(std::int32_t type) {
    switch (type) {
        case 0:
            return new NonEarthCoordSys(type);
        case 2:
            return new CylEqualAreaCoordSys(type);
        case 3:
        case 19:
            return new LambertConicCoordSys(type);
        case 4:
        case 29:
            return new LambertAzimuthalCoordSys(type);
        case 5:
        case 28:
            return new AzimuthalEquidistantCoordSys(type);
        case 6:
            return new EquidistantConicCoordSys(type);
        case 7:
            return new HotineObliqueCoordSys(type);
        case 8:
        case 21:
        case 22:
        case 23:
        case 24:
            return new TransverseMercatorCoordSys(type);
        case 9:
            return new AlbersCoordSys(type);
        case 10:
        case 26:
            return new MercatorCoordSys(type);
        case 11:
            return new MillerCoordSys(type);
        case 12:
            return new RobinsonCoordSys(type);
        case 13:
            return new MollweideCoordSys(type);
        case 14:
            return new EckertIVCoordSys(type);
        case 15:
            return new EckertVICoordSys(type);
        case 16:
            return new SinusoidalCoordSys(type);
        case 17:
            return new GallCoordSys(type);
        case 18:
            return new NZMapGridCoordSys(type);
        case 20:
            return new StereographicCoordSys(type);
        case 25:
            return new SwissObliqueCoordSys(type);
        case 27:
            return new PolyconicCoordSys(type);
        case 30:
            return new CassiniCoordSys(type);
        case 31:
            return new DoubleStereographicCoordSys(type);
        // Within 0 to 31 only type 1 arrives here, but so does any number outside that range. The
        // list parser refuses those beforehand; another caller has to check its type itself.
        default:
            return new LonLatCoordSys(type);
    }
}

}  // namespace

double LonLatCoordSys::AspectRatio(const double& numerator, const double& denominator) const {
    return CSysAspectRatio(&rec_, numerator, denominator);
}

CoordSys* CoordSysCreate(std::int32_t type, const CoordSysParamBlock* block) {
    if (!block) return nullptr;
    // The regional grids need their polynomial tables, which the program
    // does not hold either.
    if (type >= 21 && type <= 23 && !ProjRegionalTablesPresent(static_cast<std::int16_t>(type)))
        return nullptr;
    // Type 24 shares its class with 21 to 23 but skips the table check above. Until SetParams runs
    // the object knows only its type, so the block is applied before the object leaves the
    // factory. The caller owns it.
    CoordSys* system = NewOfType(type);
    if (system) system->SetParams(block);
    return system;
}

CoordSys* CoordSysCreateWithBounds(std::int32_t type, const CoordSysParamBlock* block, const DRect* bounds) {
    CoordSys* system = CoordSysCreate(type, block);
    // Runs after the block is set. Null bounds are allowed and leave the system as CoordSysCreate
    // made it.
    if (system && bounds) system->SetBoundsFromRect(bounds);
    return system;
}

CoordSys* CoordSysCreateBounded(std::int32_t type, const CoordSysParamBlock* block, const double& scaleX,
                                const double& scaleY, const double& offsetX, const double& offsetY) {
    CoordSys* system = CoordSysCreate(type, block);
    if (system) system->SetScaleOffset(scaleX, scaleY, offsetX, offsetY);
    return system;
}

CoordSys* CoordSysClone(const CoordSys* system) {
    // Clone is virtual, so the copy has the class of the original without a look at the type.
    return system ? system->Clone() : nullptr;
}

// The default bounds come from a virtual method, so a temporary system is built, asked and
// deleted. When none can be made, for a null block or missing regional tables, the rectangle
// becomes 0,0 to 10,10; a non-null output is thus written on either path.
void CoordSysDefaultBoundsForType(std::int32_t type, const CoordSysParamBlock* block, DRect* out) {
    if (!out) return;
    CoordSys* system = CoordSysCreate(type, block);
    if (!system) {
        *out = {0.0, 0.0, 10.0, 10.0};
        return;
    }
    system->GetDefaultBounds(out);
    delete system;
}
