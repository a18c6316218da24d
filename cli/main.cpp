// pellumar-cli: the headless front end over Pellumar's core.
#include <iostream>
#include <string>
#include <vector>

#include "CliApp.h"
#include "core/app/StopSignals.h"

int main(int argc, char** argv)
{
    // First, before any thread: every thread made later keeps the stop signals blocked.
    const pellumar::StopSignals signals;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pellumar::cli::RunCli(arguments, std::cout, std::cerr);
}
