// Rounding, sine and cosine with the same bits on every platform. The C runtimes disagree here
// (measured over every input the game can give them: MinGW-w64's roundf takes 0.49999997 up to 1,
// and glibc's cosf is one unit in the last place off for about 2.5 % of the dust's angles, where
// MinGW-w64's is exact), so the game computes these from IEEE arithmetic alone, which every
// platform rounds alike.
#pragma once

namespace druvel::game {

// The nearest whole number, halves away from zero (as std::round).
float round_half_away(float value);

// Sine and cosine for |radians| up to max_trig_radians, evaluated in double precision and
// rounded once; over the dust's angles (45 to 135 degrees) they are correctly rounded.
inline constexpr float max_trig_radians = 65536.0f;
float portable_sin(float radians);
float portable_cos(float radians);

} // namespace druvel::game
