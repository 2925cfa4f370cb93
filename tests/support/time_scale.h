#pragma once

// How much longer a timed test may take in this build: the sanitizers run
// the same code several times slower (ICU's calendar stepping about five
// times), and a bound meant for the user's build would fail there for no
// fault. 1 in every other build, so the bounds stay what the user gets.
#ifdef PERCHLIGHT_SANITIZED_TESTS
inline constexpr double testTimeScale = 5.0;
#else
inline constexpr double testTimeScale = 1.0;
#endif
