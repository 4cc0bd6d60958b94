// skyvane-landingeval: the touchdowns and take-offs of a telemetry file, evaluated.

#include <iostream>
#include <string>
#include <vector>

#include "landingeval_tool/landingeval.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return landingeval::run(args, std::cout, std::cerr);
}
