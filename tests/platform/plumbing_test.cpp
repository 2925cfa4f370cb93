/*
 * Runs executors, key-value stores, private files and child processes for real: live threads,
 * temporary folders and shell scripts rather than mocks. The thread tests use promises to hold a
 * job or to learn that it has started or ended, and compare elapsed time with generous bounds
 * where timing is the point. The store tests put the in-memory and the file-backed store through
 * the same interface, with values that are missing, mistyped or impossible to encode. The process
 * tests let a script print the pid of its background child, read that pid from the output, and
 * then poll until the process is dead, since a kill takes effect asynchronously.
 */
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/executor.h"
#include "platform/key_value_store.h"
#include "platform/private_files.h"
#include "deep_json.h"
#include "hostile_strings.h"
#include "temporary_folder.h"

using namespace perchlight;

TEST(ExecutorTest, SerialExecutorRunsJobsInOrderOnOneThread) {
    SerialExecutor executor("app.perchlight.test");
    std::vector<int> order;
    std::promise<void> done;
    // The index is captured by value because a job may run after the loop has moved on. The vector
    // needs no lock as long as the jobs run one at a time.
    for (int i = 0; i < 50; ++i) executor.post([&order, i] { order.push_back(i); });
    // Posted last, so in a serial executor its promise is fulfilled after all 50 pushes. Waiting
    // on it also makes those writes visible to this thread before the vector is read.
    executor.post([&] { done.set_value(); });
    done.get_future().wait();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(ExecutorTest, ASerialExecutorReleasedWhileItsJobIsStuckLeavesItBehindInTime) {
    // Both promises are shared because the stuck job outlives the block below, and with it the
    // executor and the block's locals.
    auto letGo = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::atomic<bool> laterRan{false};
    {
        SerialExecutor executor("app.perchlight.test");
        // The job holds this by reference although it outlives the block, so it must touch it
        // before it blocks and not afterwards.
        std::promise<void> started;
        executor.post([&started, going = letGo->get_future().share(), ended] {
            started.set_value();
            going.wait();
            ended->set_value();
        });
        executor.post([&laterRan] { laterRan = true; });
        // Without this wait, release could come before the first job has begun, and the test would
        // no longer cover a job that is stuck while running.
        started.get_future().wait();
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(executor.release(std::chrono::milliseconds(100)));
        // The job cannot end before letGo is set further down, so returning at all shows that
        // release gave up on it. The gap between 100 and 900 ms is slack for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
        executor.post([&laterRan] { laterRan = true; });  // ignored once released
    }
    // The job left behind ends on its own; nothing queued runs after it.
    letGo->set_value();
    EXPECT_EQ(ended->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // That something does not happen cannot be waited for; the pause gives a wrongly kept job time
    // to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(laterRan);

    SerialExecutor idle("app.perchlight.test");
    // With no job to wait for, release reports true, the counterpart of the false above.
    EXPECT_TRUE(idle.release(std::chrono::milliseconds(1000)));
}

TEST(ExecutorTest, ConcurrentExecutorNeverQueuesAJobBehindARunningOne) {
    // Each job waits until all have started: with any queueing they would
    // all time out instead.
    constexpr int kJobs = 6;
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::atomic<int> sawAll{0};
    {
        // Declared after the mutex, condition and counters in an inner scope, so the executor is
        // destroyed first and the jobs' references stay valid until they are done.
        ConcurrentExecutor executor("app.perchlight.test");
        for (int i = 0; i < kJobs; ++i) {
            executor.post([&] {
                std::unique_lock lock(mutex);
                ++started;
                allStarted.notify_all();
                // Waiting gives up the lock, which lets the next job in to count itself. The sixth
                // finds 6 == 6 and does not wait; the others wake to the same count, which never
                // falls again. Run one after another, the first job would see 1 for five seconds
                // and not be counted.
                if (allStarted.wait_for(lock, std::chrono::seconds(5), [&] { return started == kJobs; })) ++sawAll;
            });
        }
    }  // joins
    EXPECT_EQ(sawAll.load(), kJobs);
}

TEST(ExecutorTest, ConcurrentExecutorEndsIdleThreadsAndStartsNewOnes) {
    using namespace std::chrono_literals;
    ConcurrentExecutor executor("app.perchlight.test", 10ms);
    for (int round = 0; round < 2; ++round) {
        // A promise can be fulfilled once, so each round needs its own.
        std::promise<void> done;
        executor.post([&] { done.set_value(); });
        done.get_future().wait();
        auto deadline = std::chrono::steady_clock::now() + 3s;
        // The promise is fulfilled while the worker is still alive, so the count has to be polled.
        // The second round then starts from zero threads and passes only if posting starts a new
        // one.
        while (executor.threadCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(executor.threadCount(), 0u) << "round " << round;
    }
}

TEST(ExecutorTest, ConcurrentExecutorRunsEveryPostedJobBeforeItIsGone) {
    std::atomic<int> finished{0};
    {
        ConcurrentExecutor executor("app.perchlight.test");
        for (int i = 0; i < 8; ++i) {
            executor.post([&] {
                // The sleep makes it likely that jobs are still running when the destructor
                // begins, so a count of 8 depends on the destructor waiting for them.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished.load(), 8);
}

TEST(ExecutorTest, ManualExecutorRunsOnlyWhenAsked) {
    ManualExecutor executor;
    int runs = 0;
    executor.post([&] {
        ++runs;
        // Posted from inside a running job: pending is 1 beforehand, yet runAll returns 2, because
        // it goes on to jobs added while it drains the queue.
        executor.post([&] { ++runs; });
    });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(executor.pending(), 1u);
    EXPECT_EQ(executor.runAll(), 2u);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(executor.runNext());
}

TEST(KeyValueStoreTest, TellsMissingFromNullAndChecksTypes) {
    InMemoryKeyValueStore store;
    EXPECT_FALSE(store.value("a"));
    store.setValue("a", nullptr);
    ASSERT_TRUE(store.value("a"));
    EXPECT_TRUE(store.value("a")->is_null());
    store.setValue("flag", true);
    EXPECT_EQ(store.boolValue("flag"), true);
    // The typed getters do not convert: a stored true is not read as 1.0 but as no value.
    EXPECT_FALSE(store.doubleValue("flag"));
    store.setValue("count", 3.0);
    EXPECT_EQ(store.integerValue("count"), 3);
    // A double reads as an integer when it is whole, as 3.0 did; 3.5 gives no value rather than
    // being cut to 3.
    store.setValue("count", 3.5);
    EXPECT_FALSE(store.integerValue("count"));
    store.setRecord("record", {{"enabled", {"media"}}});
    EXPECT_EQ((*store.recordValue("record"))["enabled"][0], "media");
    store.setValue("record", "{not json");
    EXPECT_FALSE(store.recordValue("record"));
    // Nesting this deep has to come back as no record instead of exhausting the stack through
    // recursion.
    store.setValue("record", "{\"enabled\":" + test_support::nestedArrays(test_support::stackBreakingDepth) + "}");
    EXPECT_FALSE(store.recordValue("record"));
}

TEST(KeyValueStoreTest, SettingsFileKeepsTypesAndSurvivesHandEdits) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    {
        // This store is gone before the file is edited, so the values checked later must have come
        // from disk through the second store.
        SettingsFileKeyValueStore store(path);
        store.setValue("inset", 12.5);
        store.setValue("corner", "left");
        store.setValue("nothing", nullptr);
        store.sync();
    }
    {
        std::ofstream out(path, std::ios::app);
        out << "handEdited=plain words\n";
    }
    SettingsFileKeyValueStore store(path);
    EXPECT_EQ(store.doubleValue("inset"), 12.5);
    EXPECT_EQ(store.stringValue("corner"), "left");
    EXPECT_TRUE(store.value("nothing")->is_null());
    // The hand-written text is not valid JSON, so it is taken as a plain string instead of being
    // dropped.
    EXPECT_EQ(store.stringValue("handEdited"), "plain words");
    EXPECT_FALSE(store.boolValue("handEdited"));
    EXPECT_FALSE(store.value("missing"));
}

// Text that cannot be written as JSON is refused, never thrown, and never
// touches what is stored under the key.
TEST(KeyValueStoreTest, RefusesWhatCannotBeEncodedAndKeepsTheStoredValue) {
    TemporaryFolder folder;
    SettingsFileKeyValueStore file(folder.path() + "/Perchlight.conf");
    InMemoryKeyValueStore memory;
    // The list type is spelled out because the two pointers have different types and none could be
    // deduced.
    for (KeyValueStore* store : std::initializer_list<KeyValueStore*>{&memory, &file}) {
        for (const auto& hostile : test_support::hostileStrings()) {
            SCOPED_TRACE(hostile.name);
            // Both keys are reset for each string, so that "old" below proves a refused write and
            // not a leftover from the round before.
            ASSERT_TRUE(store->setValue("value", "old"));
            ASSERT_TRUE(store->setRecord("record", {{"id", "old"}}));
            EXPECT_EQ(store->setValue("value", hostile.text), hostile.utf8);
            EXPECT_EQ(store->setRecord("record", {{"id", hostile.text}}), hostile.utf8);
            EXPECT_EQ(store->setValue(hostile.text, true), hostile.utf8);
            if (hostile.utf8) {
                EXPECT_EQ(store->stringValue("value"), hostile.text);
                EXPECT_EQ((*store->recordValue("record"))["id"], hostile.text);
                EXPECT_EQ(store->boolValue(hostile.text), true);
            } else {
                EXPECT_EQ(store->stringValue("value"), "old");
                EXPECT_EQ((*store->recordValue("record"))["id"], "old");
            }
        }
    }
}

TEST(PrivateFilesTest, WritesAtomicallyWithOwnerOnlyModes) {
    TemporaryFolder folder;
    const std::string nested = folder.path() + "/a/b";
    ASSERT_TRUE(createPrivateFolders(nested));
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string file = nested + "/data.json";
    ASSERT_TRUE(writePrivateFileAtomically(file, "first"));
    // Writing over an existing file must replace its contents and still leave the owner-only mode
    // checked below.
    ASSERT_TRUE(writePrivateFileAtomically(file, "second"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string contents;
    ASSERT_TRUE(readFileLimited(file, 100, contents));
    EXPECT_EQ(contents, "second");
    // Which failure it was, without a look at errno.
    errno = 0;
    // The file holds the six bytes of "second", over the limit of 3.
    const LimitedRead tooLarge = readFileLimited(file, 3, contents);
    EXPECT_EQ(tooLarge.outcome, LimitedRead::Outcome::tooLarge);
    EXPECT_FALSE(tooLarge);
    errno = 0;
    const LimitedRead missing = readFileLimited(nested + "/missing.json", 100, contents);
    EXPECT_EQ(missing.outcome, LimitedRead::Outcome::unreadable);
    EXPECT_EQ(missing.error, ENOENT);
    // Nothing but a regular file is read, and a FIFO without a writer is
    // refused at once, not waited on.
    const std::string fifo = nested + "/fifo.json";
    // The mode lets the owner open it, so a refusal below is due to the kind of file and not to
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& notAFile : {fifo, nested}) {
        const LimitedRead refused = readFileLimited(notAFile, 100, contents);
        EXPECT_EQ(refused.outcome, LimitedRead::Outcome::notAFile) << notAFile;
        EXPECT_FALSE(refused);
    }
    std::string error;
    // The parent folder does not exist, and the write reports that instead of creating it.
    EXPECT_FALSE(writePrivateFileAtomically(folder.path() + "/missing/x", "data", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcessTest, RunsArgumentVectorWithInputAndStatus) {
    ProcessRequest request;
    request.spawn.executable = "/bin/sh";
    // The argument is data: "$1" is never re-parsed by the shell.
    request.spawn.arguments = {"-c", "cat; printf '%s' \"$1\"; exit 3", "sh", "; rm -rf /nonexistent"};
    // cat ends only at end of input, so the run must close the pipe after writing this. The output
    // is then "input " followed by the argument.
    request.standardInput = "input ";
    const auto result = runProcess(request);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::exited);
    // This is the decoded exit code, not the raw wait status, which would be 768 for exit 3.
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "input ; rm -rf /nonexistent");
}

TEST(ChildProcessTest, DeadlineCancellationCapAndMissingTool) {
    ProcessRequest slow;
    slow.spawn.executable = "sleep";
    slow.spawn.arguments = {"5"};
    slow.timeoutSeconds = 0.2;
    EXPECT_EQ(runProcess(slow).outcome, ProcessResult::Outcome::timedOut);

    slow.timeoutSeconds = 5;
    // Cancelled before the run starts: a request that is already cancelled must still end as
    // cancelled, not as timed out.
    slow.cancellation.cancel();
    EXPECT_EQ(runProcess(slow).outcome, ProcessResult::Outcome::cancelled);

    ProcessRequest chatty;
    chatty.spawn.executable = "yes";
    // yes never stops by itself, so the cap has to end it, and exactly the first 1000 bytes are
    // kept.
    chatty.outputLimit = 1000;
    const auto capped = runProcess(chatty);
    EXPECT_EQ(capped.outcome, ProcessResult::Outcome::outputLimitExceeded);
    EXPECT_EQ(capped.standardOutput.size(), 1000u);

    ProcessRequest missing;
    missing.spawn.executable = "perchlight-no-such-tool";
    const auto notFound = runProcess(missing);
    EXPECT_EQ(notFound.outcome, ProcessResult::Outcome::failedToStart);
    EXPECT_FALSE(notFound.startError.empty());
}

namespace {
// A killed process nobody has reaped yet still answers kill(pid, 0).
bool isZombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "42 (sh) Z 1", and the name may itself hold spaces or parentheses, so
    // the search is for the last ')'. Here that is index 6, which puts the state letter at 8. If
    // the process is gone the line is empty and the answer is false.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}
}  // namespace

TEST(ChildProcessTest, StopEndsTheWholeProcessGroup) {
    SpawnOptions options;
    options.executable = "/bin/sh";
    // wait keeps the shell alive, so the group still has its leader when stop is called.
    options.arguments = {"-c", "sleep 30 & echo $!; wait"};
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child);
    std::string output;
    while (output.find('\n') == std::string::npos) child->readSome(output, nullptr, 1000);
    const pid_t grandchild = std::stoi(output);
    child->stop(0.5);
    // The grandchild got the signal too; it is reaped by init, so poll briefly.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        // Signal 0 delivers nothing and only tests whether the pid exists. A hundred tries 10 ms
        // apart allow about a second.
        gone = ::kill(grandchild, 0) != 0 || isZombie(grandchild);
        if (!gone) ::usleep(10000);
    }
    EXPECT_TRUE(gone);
}

namespace {
// Gone, or a zombie waiting for init: either way it runs no more.
bool endsSoon(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (::kill(pid, 0) != 0 || isZombie(pid)) return true;
        ::usleep(10000);
    }
    return false;
}
}  // namespace

TEST(ChildProcessTest, NothingTheToolStartedOutlivesTheRun) {
    const struct {
        const char* name;
        const char* script;
        double timeout;
        ProcessResult::Outcome outcome;
    } cases[] = {
        // The background child keeps the output open, so the run times out.
        {"child holding the output", "sleep 30 & echo $!; exit 0", 1.5, ProcessResult::Outcome::timedOut},
        {"child with output of its own", "sleep 30 >/dev/null & echo $!; exit 0", 20, ProcessResult::Outcome::exited},
    };
    for (const auto& c : cases) {
        ProcessRequest request;
        request.spawn.executable = "/bin/sh";
        request.spawn.arguments = {"-c", c.script};
        request.timeoutSeconds = c.timeout;
        request.stopGraceSeconds = 0.2;
        const auto result = runProcess(request);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        ASSERT_FALSE(result.standardOutput.empty()) << c.name;
        // The sleep would last 30 seconds, so being gone within about one second means the run
        // killed it. The second case's 20-second limit is also shorter than the sleep, so its
        // plain exit cannot come from waiting the sleep out.
        EXPECT_TRUE(endsSoon(std::stoi(result.standardOutput))) << c.name;
    }
}

TEST(ChildProcessTest, StopEndsTheGroupOfALeaderThatExitedOrWasReapedElsewhere) {
    for (const bool reapedElsewhere : {false, true}) {
        SpawnOptions options;
        options.executable = "/bin/sh";
        options.arguments = {"-c", "trap '' TERM; sleep 30 >/dev/null & echo $!"};
        auto child = ChildProcess::spawn(options);
        ASSERT_TRUE(child);
        std::string output;
        // The sleep writes to /dev/null, so the shell holds the last write end of the pipe and end
        // of file arrives once it exits.
        while (child->readSome(output, nullptr, 1000) != ChildProcess::ReadResult::endOfFile) {}
        const pid_t leftBehind = std::stoi(output);
        if (reapedElsewhere) {
            // Reaped behind the object's back: child has not seen the exit, and stop must still
            // reach the group.
            ASSERT_EQ(::waitpid(child->pid(), nullptr, 0), child->pid());
        } else {
            EXPECT_TRUE(WIFEXITED(child->wait()));
        }
        // A process group outlives its leader and keeps the leader's pid as its id; the sleep is
        // the member left in it.
        EXPECT_TRUE(processGroupHasMembers(child->pid(), child->pid()));
        // The child ignores SIGTERM (inherited from the trap): it takes the kill.
        child->stop(0.2);
        EXPECT_FALSE(processGroupHasMembers(child->pid(), child->pid())) << reapedElsewhere;
        EXPECT_TRUE(endsSoon(leftBehind)) << reapedElsewhere;
    }
}
