#pragma once

#include <string>
#include <vector>

namespace pellumar::test {

// A stand-in for a program that only records how it was started: a shell script installed as
// `path` that writes its arguments (each ended by a zero byte, so any name survives) into a
// file of its own per run, in `runsFolder`, complete or not at all.
class RecordingProgram {
public:
    RecordingProgram(std::string path, std::string runsFolder);

    const std::string& Path() const { return m_path; }

    // The argument lists of the runs recorded so far (the program's own name left out), in the
    // order of their files' names, which is no order of starting.
    std::vector<std::vector<std::string>> Runs() const;

    // Waits until at least `count` runs are recorded; false when `timeoutMs` passed first. The
    // limit only keeps a broken test from hanging.
    bool WaitForRuns(std::size_t count, int timeoutMs = 30000) const;

private:
    std::string m_path;
    std::string m_runsFolder;
};

}  // namespace pellumar::test
