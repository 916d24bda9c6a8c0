// Deterministic random numbers and smooth noise for the synthetic data set.
// Everything derives from the seed through integer hashing, so the same seed
// gives the same bytes on every run and machine.
#ifndef ZONALIS_TOOLS_SAMPLE_RANDOM_H
#define ZONALIS_TOOLS_SAMPLE_RANDOM_H

#include <cmath>
#include <cstdint>

namespace zonalis {

inline uint64_t MixBits(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline uint64_t HashCombine(uint64_t a, uint64_t b) {
  return MixBits(a + 0x9E3779B97F4A7C15ull + (b << 6) + (b >> 2));
}

// A small sequential generator (SplitMix64).
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed) : m_state(seed) {}

  uint64_t Next() {
    m_state += 0x9E3779B97F4A7C15ull;
    return MixBits(m_state);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // Uniform integer in [low, high].
  int Integer(int low, int high) { return low + static_cast<int>(Uniform() * (high - low + 1)); }
  // Roughly normal (sum of four uniforms), mean 0, deviation 1.
  double Normal() {
    return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772;
  }

 private:
  uint64_t m_state;
};

// Value noise in [-1, 1] over the sphere's latitude/longitude rectangle,
// periodic in longitude, with lattice cells of cellDegrees.
inline double SmoothNoise(uint64_t seed, double lat, double lon, double cellDegrees) {
  const int columns = static_cast<int>(std::lround(360.0 / cellDegrees));
  double x = lon / cellDegrees;
  double y = (lat + 90.0) / cellDegrees;
  double x0 = std::floor(x);
  double y0 = std::floor(y);
  double fx = x - x0;
  double fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto corner = [&](double cx, double cy) {
    int ix = static_cast<int>(cx) % columns;
    if (ix < 0) ix += columns;
    uint64_t h = HashCombine(HashCombine(seed, static_cast<uint64_t>(ix)),
                             static_cast<uint64_t>(static_cast<int64_t>(cy) + 1000));
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  };
  double top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * fx;
  double bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Two octaves of SmoothNoise, still within [-1, 1].
inline double FractalNoise(uint64_t seed, double lat, double lon, double cellDegrees) {
  return 0.65 * SmoothNoise(seed, lat, lon, cellDegrees) +
         0.35 * SmoothNoise(HashCombine(seed, 1), lat, lon, cellDegrees / 2);
}

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_SAMPLE_RANDOM_H
