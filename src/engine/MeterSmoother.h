#pragma once

namespace vnx::engine
{

// One-pole smoother with separate attack and release coefficient sets.
struct MeterSmoother
{
    double attackB0 = 1.0, attackB1 = 0.0, attackA1 = 0.0;
    double x1 = 0.0, y1 = 0.0;
    double releaseB0 = 1.0, releaseB1 = 0.0, releaseA1 = 0.0;
    double value = 0.0;
    double timeScale = 1.0;

    void design (double sampleRate);
    void rest (double r);
    // attackWhenFalling: the attack set is used while the input falls below the value
    inline void update (double x, bool attackWhenFalling)
    {
        const bool attack = attackWhenFalling ? value > x : x > value;
        const double y =
            attack ? attackB0 * x + attackB1 * x1 + attackA1 * y1 : releaseB0 * x + releaseB1 * x1 + releaseA1 * y1;
        x1 = x;
        y1 = y;
        value = y;
    }
};

} // namespace vnx::engine
