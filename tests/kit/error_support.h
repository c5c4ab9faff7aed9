// SPDX-License-Identifier: MIT
// A test in a folder of its own, where the error handler writes "Error.log",
// with the handler's test seams put back afterwards.
#pragma once

#include "error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kittest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ErrorTest : public ::testing::Test {
protected:
    ErrorTest() : m_previous(std::filesystem::current_path()) { std::filesystem::current_path(m_dir.path().toStdString()); }
    ~ErrorTest() override
    {
        kit::testing::answerErrors(std::nullopt);
        kit::testing::failWindowCreations(0, "");
        std::filesystem::current_path(m_previous);
    }
    [[nodiscard]] std::string log() const
    {
        return readFile(std::filesystem::path(m_dir.path().toStdString()) / "Error.log");
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_previous;
};

}   // namespace kittest
