// SPDX-License-Identifier: GPL-3.0-or-later
// A moment drawn at random for the tests that raise Cancel while work runs on another thread.
#pragma once

#include <random>

namespace zarn::test {

// A moment drawn at random in [0, n); the seed is in the test's name of the failure.
inline int randomMoment(int n, unsigned& seed) {
    seed = std::random_device{}();
    std::mt19937 random(seed);
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

} // namespace zarn::test
