#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pellumar::bench {

// Runs a program (searched in PATH when the name has no slash; no shell unless the arguments ask
// for one) with its standard output thrown away, and its standard error too unless
// `keepErrors`, and waits for it. True when it exited with status 0; `usage`, when given,
// receives the child's resource usage (its peak resident set among them).
bool RunQuietly(const std::vector<std::string>& args, bool keepErrors = false,
                rusage* usage = nullptr);

// `folder` emptied (made when missing), for a run's outputs.
std::filesystem::path Fresh(const std::filesystem::path& folder);

// RunQuietly's wall time in seconds, or a negative number when the program failed.
double TimedRun(const std::vector<std::string>& args);

// The ffmpeg program's quiet start, then `rest`.
std::vector<std::string> Ffmpeg(std::vector<std::string> rest);

// The ffmpeg arguments of a stereo 440 Hz tone of `seconds` at 44.1 kHz (the output path to add).
std::vector<std::string> Tone(double seconds);

// `count` copies of one file made by the ffmpeg program with `args` (the output path last),
// named "<stem>-NNN<extension>" in `folder`; kept between runs. Empty when ffmpeg failed.
std::vector<std::filesystem::path> Copies(const std::filesystem::path& folder,
                                          const std::string& stem, const std::string& extension,
                                          int count, std::vector<std::string> args);

// Replaces the text between "<!-- NAME figures: begin -->" and "<!-- NAME figures: end -->" in
// `doc` with `block`. False when the markers are missing or the file cannot be written.
bool UpdateDocBlock(const std::filesystem::path& doc, const std::string& name,
                    const std::string& block);

// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals);

// The machine in a few words: the processor's model name and the number of cores.
std::string MachineText();

}  // namespace pellumar::bench
