# SPDX-License-Identifier: MIT
# The bitmap reader's benchmarks; the reader has no Qt, so it is compiled in directly.
add_executable(bench_bmp_load ${CMAKE_CURRENT_LIST_DIR}/bmp_load.cpp
    ${CMAKE_SOURCE_DIR}/platform/kit/bmp_reader.cpp ${CMAKE_SOURCE_DIR}/platform/kit/bmp_file.cpp)
target_include_directories(bench_bmp_load PRIVATE ${CMAKE_SOURCE_DIR}/platform/kit)
target_link_libraries(bench_bmp_load PRIVATE gdi benchmark::benchmark)
