#include "base/ExitStatus.h"

namespace pellumar::cli {

int UsageError(std::ostream& err, const std::string& message)
{
    err << "pellumar-cli: " << message << "\nTry 'pellumar-cli --help' for more information.\n";
    return kExitUsage;
}

}  // namespace pellumar::cli
