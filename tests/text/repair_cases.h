// The repair cases of repair_cases.txt (its path is VORLENT_REPAIR_CASES),
// with the file's format checked as they are read.
#ifndef VORLENT_TESTS_REPAIR_CASES_H
#define VORLENT_TESTS_REPAIR_CASES_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

enum class Outcome { repaired, left_alone, not_a_url };

struct RepairCase {
    std::string where; // file:line, for failure messages
    std::string given; // in the notation of notation.h
    Outcome outcome;
    std::string result; // the repaired text, when repaired
    size_t block_units; // the returned block's size, when repaired
};

namespace case_file {

inline std::string trimmed(const std::string &text) {
    size_t from = text.find_first_not_of(' ');
    size_t to = text.find_last_not_of(' ');
    return from == std::string::npos ? "" : text.substr(from, to + 1 - from);
}

inline std::vector<std::string> columns(const std::string &line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        out.push_back(trimmed(line.substr(from, bar - from)));
    out.push_back(trimmed(line.substr(from)));
    return out;
}

} // namespace case_file

// Every case of the file; a line that does not parse fails the calling test.
inline std::vector<RepairCase> repair_cases() {
    std::vector<RepairCase> cases;
    std::ifstream file(VORLENT_REPAIR_CASES);
    if (!file)
        ADD_FAILURE() << "cannot read " << VORLENT_REPAIR_CASES;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = case_file::columns(line);
        RepairCase row{std::string("repair_cases.txt:") + std::to_string(number), cells[0],
                       Outcome::repaired, "", 0};
        if (cells.size() == 2 && cells[1] == "left alone") {
            row.outcome = Outcome::left_alone;
        } else if (cells.size() == 2 && cells[1] == "not a URL") {
            row.outcome = Outcome::not_a_url;
        } else if (cells.size() == 3 && !cells[1].empty() &&
                   cells[2].find_first_not_of("0123456789") == std::string::npos &&
                   !cells[2].empty()) {
            row.result = cells[1];
            row.block_units = std::stoul(cells[2]);
        } else {
            ADD_FAILURE() << row.where << ": not a case: " << line;
            continue;
        }
        cases.push_back(row);
    }
    return cases;
}

#endif
