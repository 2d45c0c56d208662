// Computed positions as whole numbers, half to even, so that a degenerate input (a huge scale, an
// infinity, NaN) never reaches an undefined cast.
#pragma once

#include <algorithm>
#include <cmath>

namespace rounding {

// Held inside the int range; NaN gives 0.
inline int roundToInt(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// A drawing co-ordinate: held within +-limit (far outside any picture, well inside what a painter
// takes), then rounded half to even; NaN gives 0.
inline int clampedPixel(double v, double limit)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -limit, limit)));
}

} // namespace rounding
