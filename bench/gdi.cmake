# SPDX-License-Identifier: MIT
# The in-memory GDI's benchmarks.
add_executable(bench_gdi ${CMAKE_CURRENT_LIST_DIR}/gdi_blit.cpp)
target_link_libraries(bench_gdi PRIVATE gdi benchmark::benchmark benchmark::benchmark_main)
