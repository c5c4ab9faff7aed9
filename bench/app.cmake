# SPDX-License-Identifier: MIT
# The whole re-render of the adjustment window, and the tool's peak memory with a large picture.
add_executable(bench_app_rerender ${CMAKE_CURRENT_LIST_DIR}/app_rerender.cpp)
target_link_libraries(bench_app_rerender PRIVATE adjust_window bench_filter_photo benchmark::benchmark)
