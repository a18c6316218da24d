#pragma once

namespace pellumar::test {

// Makes the test process the parent of every program started below it while the object lives
// (PR_SET_CHILD_SUBREAPER), detached ones included: a detached start (Qt's or GLib's) forks
// twice, and the middle process has ended, leaving the program to the test, before the start
// returns. So right after a call, having no child proves that the call started no program, and
// once every child has ended, what the programs wrote is complete.
class ChildPrograms {
public:
    ChildPrograms();
    ~ChildPrograms();
    ChildPrograms(const ChildPrograms&) = delete;
    ChildPrograms& operator=(const ChildPrograms&) = delete;

    // Whether the process could become the parent of the programs started below it.
    bool Catching() const { return m_catching; }

    // Whether any program started below the test runs, or has ended and was not waited for.
    static bool Any();

    // Waits until every child has ended and returns how many there were. A child still running
    // after 20 seconds ends the test program with a message (a guard against a hang only).
    static int WaitForAll();

private:
    bool m_catching;
};

}  // namespace pellumar::test
