// The (report id, version) pairs that the detail checks accept, per form generation.
#pragma once

#include <cstddef>
#include <cstdint>

struct DATReportVersion {
    const char* szReportId;  // null in an empty slot
    const char* szVersion;
};

// Breakdown statements: four groups, each a generation mask and 16 slots, empty slots last.
// A group applies when its mask is contained in the type case (mask & ~typeCase == 0).
struct DATCaRiVrGroup {
    uint16_t nMask;
    DATReportVersion pairs[16];
};
inline constexpr std::size_t kDATCaRiVrGroups = 4;
extern const DATCaRiVrGroup DATCaRiVr[kDATCaRiVrGroups];

// Return schedules: one mask (0x0200) and its pairs.
inline constexpr uint16_t kDATCaRiVrBEPMask = 0x0200;
inline constexpr std::size_t kDATCaRiVrBEPSize = 193;
extern const DATReportVersion DATCaRiVrBEP[kDATCaRiVrBEPSize];

// True when the group's mask is contained in the type case.
inline bool DATGroupApplies(uint16_t mask, uint16_t typeCase) {
    return (mask & ~typeCase) == 0;
}
