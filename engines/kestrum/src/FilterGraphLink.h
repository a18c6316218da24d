#pragma once

#include <string>

struct AVFilterContext;
struct AVFilterGraph;

namespace kestrum {

// Puts the filter-graph text `chain` between `source` (named "in") and `sink` (named "out") of
// `graph` and configures the graph. `result` is FFmpeg's code of the parse or the
// configuration (negative on failure).
// @retval false the graph's end points could not be allocated (out of memory)
bool LinkFilterChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                     const std::string& chain, int& result);

}  // namespace kestrum
