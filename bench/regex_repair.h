// The same repair as a user would script it with std::regex, for comparison.
#ifndef VORLENT_BENCH_REGEX_REPAIR_H
#define VORLENT_BENCH_REGEX_REPAIR_H

#include <string>

// True and the repaired text when the engine would return a block.
bool regex_repair(const std::u16string &given, std::u16string *repaired);

#endif
