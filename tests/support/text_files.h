#pragma once
// Reading a file the tests wrote or the program left behind.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace text_files {

// The file's lines without their line ends; none when it cannot be read.
inline std::vector<std::string> read_lines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole file as it stands; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace text_files
