/*
 * Supplies the constant filter data an Oversampler is built from: two maps from factor to
 * coefficient set, and one set that yields silence. Lists run in section order, so section k owns
 * numerator k and the a1, a2 pair at denominators 2k and 2k + 1. The sets of OversamplerFilterSets
 * have eight sections, the count at which Oversampler::DownsampleProducing takes its wavefront
 * path; the preamp sets, with two or four, make it produce the whole block first. These objects
 * are built during static initialization, so static initializers in other translation units can't
 * rely on them being ready.
 */
#include "engine/core/OversamplerCoefficients.h"

#include <utility>

namespace dsp
{
// Takes the lists by value and moves them in; the maps then copy each set out of their initializer
// list, so the type must stay copyable. Lengths go unchecked: numerators needs sectionCount
// entries and denominators twice that. The gain belongs to its sections: in the preamp set of
// factor 2 they pass 0 Hz at 4 / 1.48894 = 2.6865 and 4 / 0.46565 = 8.5902, together 23.077, and
// 23.077 * 0.043332 = 1.
OversamplerCoefficients::OversamplerCoefficients(float gain, std::vector<float> numerators,
                                                 std::vector<float> denominators, uint32_t latency,
                                                 uint32_t sectionCount)
    : mGain(gain), mNumerators(std::move(numerators)), mDenominators(std::move(denominators)), mLatency(latency),
      mSectionCount(sectionCount)
{
}

// Section 0 holds the zeros nearest half the high rate and the poles of smallest radius.
const OversamplerFilterSetTable OversamplerFilterSets = {
    {2u, OversamplerCoefficients(
             0.0030733873f,
             {1.973124f, 1.7759712f, 1.4588346f, 1.1168094f, 0.8154649f, 0.58459824f, 0.43196863f, 0.35665116f},
             {0.34268466f, 0.034826297f, 0.30661562f, 0.07150598f, 0.24039252f, 0.14177981f, 0.15409894f, 0.2408242f,
              0.05949486f, 0.36413756f, -0.032006964f, 0.509602f, -0.11019264f, 0.6793095f, -0.16560659f, 0.8815815f},
             4, 8)},
    {4u, OversamplerCoefficients(
             0.000114154296f,
             {1.8307447f, 0.88282466f, -0.02170803f, -0.59691143f, -0.9327802f, -1.1260582f, -1.2324493f, -1.2798926f},
             {-0.5803948f, 0.089085124f, -0.65069985f, 0.14642158f, -0.7730327f, 0.24733238f, -0.9218443f, 0.37277958f,
              -1.0758214f, 0.5073763f, -1.2227141f, 0.6432739f, -1.3585988f, 0.7799275f, -1.4854703f, 0.92285824f},
             5, 8)},
    {6u, OversamplerCoefficients(
             3.9815746e-5f,
             {1.6127468f, 0.061685912f, -0.8503387f, -1.2714359f, -1.478277f, -1.5866859f, -1.6433983f, -1.6680487f},
             {-0.9576183f, 0.23271392f, -1.0284381f, 0.29230788f, -1.1468719f, 0.3926082f, -1.2835242f, 0.50979286f,
              -1.4175445f, 0.62721276f, -1.539796f, 0.73806036f, -1.6495353f, 0.84278125f, -1.7507203f, 0.9462785f},
             5, 8)},
    {8u, OversamplerCoefficients(
             2.3654547e-5f,
             {1.3459474f, -0.5264327f, -1.275532f, -1.5646753f, -1.6960012f, -1.7622614f, -1.7962509f, -1.8108838f},
             {-1.172941f, 0.34645474f, -1.2386625f, 0.40339044f, -1.3457571f, 0.49657884f, -1.4652467f, 0.6014668f,
              -1.5786167f, 0.70251566f, -1.6792285f, 0.79444313f, -1.7678071f, 0.8784459f, -1.848584f, 0.95902836f},
             5, 8)},
    {16u, OversamplerCoefficients(
              1.11843365e-5f,
              {0.22098373f, -1.5015901f, -1.7951548f, -1.88424f, -1.9212904f, -1.9392531f, -1.9482859f, -1.9521376f},
              {-1.544563f, 0.5973703f, -1.5905172f, 0.6396659f, -1.661785f, 0.70538765f, -1.7365327f, 0.77459306f,
               -1.803406f, 0.83695257f, -1.860009f, 0.8903655f, -1.9082097f, 0.9366807f, -1.9512854f, 0.9791072f},
              5, 8)},
    {32u, OversamplerCoefficients(
              8.651072e-6f,
              {-1.0528512f, -1.863343f, -1.9470559f, -1.9705927f, -1.9801462f, -1.9847294f, -1.9870224f, -1.9879977f},
              {-1.7594951f, 0.774255f, -1.7869381f, 0.8005029f, -1.8281983f, 0.84000283f, -1.8698899f, 0.87999153f,
               -1.9059445f, 0.914694f, -1.9356667f, 0.9434697f, -1.9605213f, 0.9677502f, -1.9824874f, 0.9894746f},
              5, 8)},
};

// All zeros at half the high rate (b1 = 2); sections run from the highest Q to the lowest.
const OversamplerFilterSetTable PreampOversamplerFilterSets = {
    {2u,
     OversamplerCoefficients(0.043332368f, {2.0f, 2.0f}, {-0.2672205f, 0.75615555f, -0.88430554f, 0.34995234f}, 2, 2)},
    {4u,
     OversamplerCoefficients(
         3.5036232e-6f, {2.0f, 2.0f, 2.0f, 2.0f},
         {-1.4821823f, 0.9552273f, -1.5325018f, 0.87365735f, -1.6453247f, 0.80828094f, -1.7362725f, 0.7703785f}, 5, 4)},
    {6u,
     OversamplerCoefficients(
         1.4537447e-7f, {2.0f, 2.0f, 2.0f, 2.0f},
         {-1.751832f, 0.9684782f, -1.7560645f, 0.911506f, -1.7946229f, 0.8677471f, -1.8284715f, 0.84358454f}, 5, 4)},
    {8u,
     OversamplerCoefficients(
         1.5117791e-8f, {2.0f, 2.0f, 2.0f, 2.0f},
         {-1.8525579f, 0.97587496f, -1.8437184f, 0.9322393f, -1.8576161f, 0.8991056f, -1.8725399f, 0.88108504f}, 5, 4)},
};

// The silence comes from the gain of 0 alone: with b1, a1 and a2 at zero the section is 1 + z^-2,
// which would still pass signal. One section keeps the lists consistent with the count, one
// numerator and one denominator pair.
const OversamplerCoefficients EmptyOversamplerFilterSet(0.0f, {0.0f}, {0.0f, 0.0f}, 0, 1);
} // namespace dsp
