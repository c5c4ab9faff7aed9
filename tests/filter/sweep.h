// SPDX-License-Identifier: MIT
// Runs a check over all 2^24 colours on every core and adds up what it counts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace filtertest {

// `visit(red, stats)` covers the 65,536 colours of one red value; Stats adds with +=.
template <class Stats, class Visit>
Stats sweepAllColours(Visit visit)
{
    const unsigned workers = std::max(1u, std::min(64u, std::thread::hardware_concurrency()));
    std::vector<Stats> partial(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (unsigned red = w; red < 256; red += workers)
                visit(static_cast<std::uint8_t>(red), partial[w]);
        });
    for (auto& t : threads)
        t.join();
    Stats total{};
    for (const auto& p : partial)
        total += p;
    return total;
}

}   // namespace filtertest
