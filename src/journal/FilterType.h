#pragma once

#include <QHashFunctions>
#include <cstddef>
#include <functional>

// What a chip stands for. The first six are the journal's chips; deviceID marks one chosen barrier
// of a guest rule and never appears among the journal's chips.
enum class FilterType {
    date,
    directionOut,
    directionInput,
    sourceApp,
    sourceBarrier,
    deviceIDs,
    deviceID,
};

inline size_t qHash(FilterType type, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(type), seed);
}
