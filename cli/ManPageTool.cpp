// pellumar-cli-manpage OUTPUT DATE: writes pellumar-cli's manual page for the release of DATE
// (run by the build; the page is installed with the program).
#include <fstream>
#include <iostream>

#include "ManPage.h"
#include "core/base/AppIdentity.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pellumar-cli-manpage OUTPUT DATE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    pellumar::cli::PrintManPage(out, argv[2], pellumar::kProgramVersion);
    out.close();
    if (!out) {
        std::cerr << "pellumar-cli-manpage: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
