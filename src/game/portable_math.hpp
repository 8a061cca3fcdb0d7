// Rounding, sine and cosine with the same bits on every platform, from IEEE arithmetic alone: the
// C runtimes disagree on the game's inputs (MinGW-w64's roundf, glibc's cosf). See
// docs/workarounds.md.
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
