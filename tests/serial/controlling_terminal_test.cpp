// Who has a terminal as its controlling terminal, read from a process list
// laid out as the kernel's: the walk passes over the kernel's own threads,
// but only where they are the kernel's.
#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/local/controlling_terminal.h"
#include "tests/support/scratch_dir.h"

namespace {

const dev_t kTerminal = makedev(136, 4);   // /dev/pts/4
constexpr unsigned kPts4 = (136u << 8) | 4u;
constexpr unsigned long long kKernelThread = 0x00200000;

class ProcessList {
public:
    // A process with its kernel flags and its controlling terminal (0: none).
    void Add(long pid, const std::string& command, unsigned long long flags, unsigned tty) {
        const auto dir = m_root / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "stat") << pid << " (" << command << ") S 0 " << pid << ' ' << pid << ' ' << tty
                                    << " -1 " << flags << " 0 0 0 0 0 0 0 0 20 0 1 0 5 0 0\n";
    }
    void Children(long pid, const std::vector<long>& children) {
        const auto dir = m_root / std::to_string(pid) / "task" / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "children");
        for (long child : children) out << child << ' ';
    }
    std::string Root() const { return m_root.Path().string(); }

private:
    ScratchDir m_root{"proc"};
};

struct Case {
    const char* name;
    bool kthreaddIsKernel;           // process 2's flags say kernel thread
    bool childrenListed;             // the kernel keeps a list of its children
    long holder;                     // the process whose terminal it is
    long expected;                   // found, 0 for none
};

class ControllingProcessTest : public testing::TestWithParam<Case> {};

TEST_P(ControllingProcessTest, PassesOverTheKernelsThreadsOnly) {
    const Case& c = GetParam();
    ProcessList list;
    list.Add(1, "init", 0, 0);
    list.Add(2, "kthreadd", c.kthreaddIsKernel ? kKernelThread : 0, 0);
    // Many kernel threads: their list is longer than one read of a small buffer.
    std::vector<long> threads;
    for (long pid = 10000; pid < 10400; ++pid) threads.push_back(pid);
    for (long pid : {10000L, 10399L}) list.Add(pid, "kworker/0:1", c.kthreaddIsKernel ? kKernelThread : 0, 0);
    if (c.childrenListed) list.Children(2, threads);
    list.Add(700, "bash (login)", 0, 0);
    list.Add(c.holder, "bash", 0, kPts4);

    const auto found = FindControllingProcess(kTerminal, list.Root());
    if (c.expected == 0) {
        EXPECT_FALSE(found.has_value()) << found->pid;
    } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->pid, c.expected);
        EXPECT_EQ(found->command, "bash");
    }
}

// In a container, process 2 is a program, and its children are programs a
// user may work in; where the kernel keeps no children lists, every process
// is read.
INSTANTIATE_TEST_SUITE_P(
    Lists, ControllingProcessTest,
    testing::Values(Case{"UserProcess", true, true, 800, 800},
                    Case{"LastListedKernelThread", true, true, 10399, 0},
                    Case{"FirstListedKernelThread", true, true, 10000, 0},
                    Case{"ProcessTwoIsAProgram", false, true, 10399, 10399},
                    Case{"NoChildrenLists", true, false, 10399, 10399}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ControllingProcessTest, CommandWithSpacesAndParentheses) {
    ProcessList list;
    list.Add(900, "a) b (c", 0, kPts4);
    const auto found = FindControllingProcess(kTerminal, list.Root());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->command, "a) b (c");
}

}  // namespace
