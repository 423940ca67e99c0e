#include <cmath>
#include <cstdio>

#include "turn.h"

// Its address taken, so the call keeps its pointer to the object.
float (Turn::*volatile angleOf)() const = &Turn::angle;

Turn quarterTurnsAbout(float quarters) {
    float half = quarters * 0.78539816f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

// Run with no arguments: a quarter turn, 90 degrees. A miscompiled call
// reads a copy that was never stored and prints something else.
int main(int argc, char**) {
    float angle = quarterTurnsAbout(static_cast<float>(argc)).angle();
    std::printf("%g\n", angle);
    return std::fabs(angle - 90.0f) < 0.01f ? 0 : 1;
}
