# SPDX-License-Identifier: MIT
# The colour filter's benchmarks.
add_library(bench_filter_photo STATIC ${CMAKE_CURRENT_LIST_DIR}/filter_photo.cpp)
target_include_directories(bench_filter_photo PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(bench_filter_pixel ${CMAKE_CURRENT_LIST_DIR}/filter_pixel.cpp)
target_link_libraries(bench_filter_pixel PRIVATE filter bench_filter_photo benchmark::benchmark)

add_executable(bench_filter_bitmap ${CMAKE_CURRENT_LIST_DIR}/filter_bitmap.cpp)
target_link_libraries(bench_filter_bitmap PRIVATE filter bench_filter_photo benchmark::benchmark)
