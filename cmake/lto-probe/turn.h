#pragma once

// The smallest case of the fault that cmake/LinkTimeOptimisation.cmake
// probes for: a member function whose only use of its object is to hand a
// copy of it, by value, to a function that reads memory and is defined
// later in the same file.
struct Turn {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    float angle() const;
};

struct Axis {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Axis rotate(Turn t, Axis a);
