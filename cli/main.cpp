// pellumar-cli: the headless front end over Pellumar's core.
#include <iostream>
#include <string>
#include <vector>

#include "CliApp.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pellumar::cli::RunCli(arguments, std::cout, std::cerr);
}
