// The definitions cache gives what a fresh read of the file gives, whatever happened to the
// file, and reads it again only when something happened to it.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definitions_cache.h"
#include "definitions_file.h"
#include "temp_folder.h"
#include "work_budget.h"

#ifndef _WIN32
#include <cerrno>

#include "failing_system_calls.h"
#endif

#ifdef __linux__
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#endif

namespace norvique {
namespace {

namespace fs = std::filesystem;

// Reads a load makes of a file unchanged since the last one: none where the change watch
// can tell it is unchanged (Linux); elsewhere it cannot, so every load reads the file.
#ifdef __linux__
constexpr std::size_t kReadsWhenUnchanged = 0;
#else
constexpr std::size_t kReadsWhenUnchanged = 1;
#endif

// Everything a load gives, as one text to compare.
std::string described(const Expected<Definitions, std::string>& loaded) {
    if (!loaded) {
        return "failure: " + loaded.error();
    }
    std::string text;
    for (const auto& [name, value] : loaded.value().variables) {
        text.append(name).append("=").append(value).append("\n");
    }
    for (const auto& [name, function] : loaded.value().functions) {
        text.append(name).append("[");
        for (const std::string_view param : function.params) {
            text.append(param).append(";");
        }
        text += "]=" + function.formula + "\n";
    }
    return text;
}

// The file sits in a folder of its own, so that the folder too can be removed or replaced.
class DefinitionsCacheTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directory(folder());
        fs::create_directory(elsewhere());
    }
    fs::path folder() const { return file("defs"); }
    fs::path elsewhere() const { return file("elsewhere"); }
    fs::path definitions() const { return folder() / "VARIABLES.TXT"; }

    // Applies each change in turn: each must change what a fresh read gives, and the cache
    // must give that.
    void expect_each_change_seen(
        DefinitionsCache& cache,
        const std::vector<std::pair<const char*, std::function<void()>>>& changes) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(what);
            const std::string before = described(load_variables_and_functions(definitions()));
            change();
            const std::string fresh = described(load_variables_and_functions(definitions()));
            ASSERT_NE(fresh, before) << "the step changes nothing a read could show";
            EXPECT_EQ(described(cache.current()), fresh);
        }
    }
};

TEST_F(DefinitionsCacheTest, EachWayTheFileChangesIsSeen) {
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    const fs::path other_link = elsewhere() / "other-name.txt";
    const fs::path target = elsewhere() / "target.txt";
    expect_each_change_seen(
        cache, {
                   {"written in place", [&] { write(definitions(), "A=2\n"); }},
                   {"written through a hard link from another folder",
                    [&] {
                        fs::create_hard_link(definitions(), other_link);
                        std::ofstream(other_link, std::ios::app) << "B=3\n";
                    }},
                   {"truncated through that link", [&] { fs::resize_file(other_link, 0); }},
                   {"a new file renamed over it",
                    [&] {
                        write(folder() / "new.tmp", "C=4\n");
                        fs::rename(folder() / "new.tmp", definitions());
                    }},
                   {"deleted", [&] { fs::remove(definitions()); }},
                   {"created", [&] { write(definitions(), "D=5\n"); }},
                   {"renamed away", [&] { fs::rename(definitions(), folder() / "kept.txt"); }},
                   {"renamed back", [&] { fs::rename(folder() / "kept.txt", definitions()); }},
                   {"made invalid", [&] { write(definitions(), "D==5\n"); }},
                   {"replaced by a folder",
                    [&] {
                        fs::remove(definitions());
                        fs::create_directory(definitions());
                    }},
                   {"the folder replaced by a file again",
                    [&] {
                        fs::remove(definitions());
                        write(definitions(), "E=6\n");
                    }},
#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
                   {"replaced by a symbolic link",
                    [&] {
                        write(target, "F=7\n");
                        fs::create_symlink(target, folder() / "link.tmp");
                        fs::rename(folder() / "link.tmp", definitions());
                    }},
                   {"the link's target written", [&] { write(target, "F=8\n"); }},
                   {"the link's target removed", [&] { fs::remove(target); }},
                   {"the link's target created again", [&] { write(target, "F=9\n"); }},
                   {"the link replaced by a file",
                    [&] {
                        fs::remove(definitions());
                        write(definitions(), "G=10\n");
                    }},
#endif
                   {"the file written after the link", [&] { write(definitions(), "G=11\n"); }},
               });
}

TEST_F(DefinitionsCacheTest, TheFolderRemovedOrReplacedIsSeen) {
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    expect_each_change_seen(cache, {
                                       {"the folder renamed away, another put in its place",
                                        [&] {
                                            fs::rename(folder(), file("old"));
                                            fs::create_directory(folder());
                                            write(definitions(), "B=2\n");
                                        }},
                                       {"that folder removed", [&] { fs::remove_all(folder()); }},
                                       {"a folder made again with the file",
                                        [&] {
                                            fs::create_directory(folder());
                                            write(definitions(), "C=3\n");
                                        }},
                                   });
}

#ifndef _WIN32
// Permission bits: Windows has only a read-only attribute.
TEST_F(DefinitionsCacheTest, LosingReadAccessIsSeen) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    expect_each_change_seen(
        cache,
        {
            {"file made unreadable", [&] { fs::permissions(definitions(), fs::perms::none); }},
            {"file made readable", [&] { fs::permissions(definitions(), fs::perms::owner_read); }},
            {"folder made unsearchable",
             [&] { fs::permissions(folder(), fs::perms::owner_exec, fs::perm_options::remove); }},
            {"folder made searchable",
             [&] { fs::permissions(folder(), fs::perms::owner_exec, fs::perm_options::add); }},
        });
}
#endif

TEST_F(DefinitionsCacheTest, ReadsOnlyWhenTheFileMayHaveChanged) {
    write(definitions(), "A=1\n");
    write(folder() / "JOURNALISATION.TXT", "");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(described(cache.current()), "A=1\n"); // its own read is no change
    std::size_t reads = 1 + kReadsWhenUnchanged;
    EXPECT_EQ(cache.reads(), reads);

    // What other files of the folder go through, an output redirected there among them.
    std::ofstream(folder() / "JOURNALISATION.TXT", std::ios::app) << "1 + 2 = 3\n";
    write(folder() / "out.txt", "Résultat : 3\n");
    fs::permissions(folder() / "out.txt", fs::perms::owner_read);
    fs::rename(folder() / "out.txt", folder() / "VARIABLES.TXT.bak");
    // Windows removes no read-only file.
    fs::permissions(folder() / "VARIABLES.TXT.bak", fs::perms::owner_write, fs::perm_options::add);
    fs::create_directory(folder() / "sub");
    write(folder() / "sub" / "VARIABLES.TXT", "B=2\n");
    fs::remove(folder() / "VARIABLES.TXT.bak");
    EXPECT_EQ(described(cache.load()), "A=1\n");
    reads += kReadsWhenUnchanged;
    EXPECT_EQ(cache.reads(), reads);

    write(definitions(), "A=2\n");
    EXPECT_EQ(described(cache.current()), "A=2\n");
    EXPECT_EQ(cache.reads(), reads + 1);
}

#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
TEST_F(DefinitionsCacheTest, ASymbolicLinkIsReadEveryTime) {
    const fs::path target = elsewhere() / "target.txt";
    write(target, "A=1\n");
    fs::create_symlink(target, definitions());
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(cache.reads(), 2U);
}
#endif

// The failures that the bytes cause last as long as the bytes do.
TEST_F(DefinitionsCacheTest, FailuresOfTheContentAreKeptLikeResults) {
    std::string too_many;
    for (std::size_t i = 0; i <= kMaxVariables; ++i) {
        too_many.append("V").append(std::to_string(i)).append("=1\n");
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a bad line", "A==1\n"},
        {"UTF-16", std::string("\xFF\xFE"
                               "A\0=\0"
                               "1\0",
                               8)},
        {"not UTF-8", "A=\xE9\n"},
        {"too many variables", too_many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(definitions(), c.bytes);
        DefinitionsCache cache(definitions());
        const std::string failure = described(cache.current());
        EXPECT_EQ(failure, described(load_variables_and_functions(definitions())));
        EXPECT_EQ(failure.rfind("failure: ", 0), 0U);
        EXPECT_EQ(described(cache.current()), failure);
        EXPECT_EQ(cache.reads(), 1 + kReadsWhenUnchanged);
    }
}

#ifndef _WIN32 // the system-call seam is that of the POSIX files
// A failure of the reading itself (another program's lease, an I/O error) can end while the
// file stays as it is: the next load reads again, as a fresh process would.
TEST_F(DefinitionsCacheTest, AFailedReadIsTriedAgainAtTheNextLoad) {
    using Call = FailingSystemCalls::Call;
    const struct {
        const char* what;
        Call call;
        int error;
    } failures[] = {
        {"a write lease held by another program", Call::open, EWOULDBLOCK},
        {"an I/O error on opening", Call::open, EIO},
        {"a one-off I/O error while reading", Call::read, EIO},
    };
    for (const CacheChecks checks : {CacheChecks::every_load, CacheChecks::after_outside_io}) {
        for (const auto& f : failures) {
            SCOPED_TRACE(f.what);
            write(definitions(), "A=1\n");
            DefinitionsCache cache(definitions(), checks);
            EXPECT_EQ(described(cache.current()), "A=1\n");
            write(definitions(), "A=22\n");
            cache.note_outside_io();
            {
                FailingSystemCalls calls;
                calls.fail(f.call, f.error);
                EXPECT_EQ(described(cache.current()).rfind("failure: ", 0), 0U);
            }
            EXPECT_EQ(described(cache.current()), "A=22\n");
            EXPECT_EQ(described(cache.current()), "A=22\n");
            EXPECT_EQ(cache.reads(), 3 + kReadsWhenUnchanged) << "kept once read";
        }
    }
}
#endif

#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
TEST_F(DefinitionsCacheTest, AfterOutsideIoLooksOnlyWhenIoWasNoted) {
    // A watched file, and a link, which the watch cannot follow and is otherwise read at
    // every load.
    struct NotedCase {
        const char* name;
        fs::path loaded;  // the name the cache loads
        fs::path written; // the file that changes
        bool link;
    };
    const NotedCase cases[] = {
        {"plain file", definitions(), definitions(), false},
        {"symbolic link", folder() / "LINK.TXT", elsewhere() / "target.txt", true},
    };
    // What the cache gives, asked for as the loaded definitions or as the resolved ones that
    // norvique-eval asks for at each formula (kept between two notes without a look).
    const struct {
        const char* name;
        std::function<std::string(DefinitionsCache&)> seen;
    } ways[] = {
        {"loaded", [](DefinitionsCache& cache) { return described(cache.current()); }},
        {"resolved",
         [](DefinitionsCache& cache) {
             const DefinitionsSource source(
                 [&]() -> const ResolvedDefinitions& { return cache.resolved(); });
             const EvaluationOutcome outcome = evaluate_formula("A", source);
             return "A=" + (outcome.value ? to_canonical_text(*outcome.value) : outcome.message) +
                    "\n";
         }},
    };
    fs::create_symlink(elsewhere() / "target.txt", folder() / "LINK.TXT");
    for (const auto& way : ways) {
        for (const NotedCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            write(c.written, "A=1\n");
            DefinitionsCache cache(c.loaded, CacheChecks::after_outside_io);
            EXPECT_EQ(way.seen(cache), "A=1\n");

            write(c.written, "A=2\n");
            EXPECT_EQ(way.seen(cache), "A=1\n") << "no I/O since the last look";
            EXPECT_EQ(cache.reads(), 1U);

            cache.note_outside_io();
            EXPECT_EQ(way.seen(cache), "A=2\n");
            EXPECT_EQ(cache.reads(), 2U);

            cache.note_outside_io();
            EXPECT_EQ(way.seen(cache), "A=2\n");
            EXPECT_EQ(cache.reads(), c.link ? 3U : 2U) << "a noted look still reads only on change";

            write(c.written, "A=3\n");
            EXPECT_EQ(way.seen(cache), "A=2\n") << "one look per note";
            cache.note_outside_io();
            EXPECT_EQ(way.seen(cache), "A=3\n");
            EXPECT_EQ(way.seen(cache), "A=3\n");
        }
    }
}
#endif

#ifdef __linux__
// Waits until the clock that dates file changes has left the tick of the file's last change,
// so that a change made now gets other times: within one tick, a change of the same size
// that no event reports is the kind the cache cannot see (see change_watch.cpp).
void wait_past_last_change(const fs::path& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > info.st_ctim.tv_sec ||
            (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec)) {
            return;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    }
}

// A program writing with asynchronous writes (io_submit) into a file it keeps open. Such
// writes make no inotify event.
class AsynchronousWriter {
public:
    AsynchronousWriter() {
        if (::syscall(SYS_io_setup, 1, &context_) != 0) {
            context_ = 0;
        }
    }
    ~AsynchronousWriter() {
        if (context_ != 0) {
            ::syscall(SYS_io_destroy, context_); // slow: it waits for the kernel's readers
        }
        close_file();
    }
    AsynchronousWriter(const AsynchronousWriter&) = delete;
    AsynchronousWriter& operator=(const AsynchronousWriter&) = delete;

    // Holds the file now under the name open, as long as the name holds it: closing a file
    // open for writing makes an event, which would show the change this writer hides.
    void hold(const fs::path& path) {
        struct stat held {};
        struct stat named {};
        if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return;
        }
        close_file();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }

    bool ready() const { return context_ != 0 && fd_ >= 0; }

    // Writes `bytes` at the start of the file in one request and waits for it to complete.
    void write_at_start(const std::string& bytes) {
        iocb request{};
        request.aio_fildes = static_cast<std::uint32_t>(fd_);
        request.aio_lio_opcode = IOCB_CMD_PWRITE;
        request.aio_buf = reinterpret_cast<std::uintptr_t>(bytes.data());
        request.aio_nbytes = bytes.size();
        iocb* requests[] = {&request};
        ASSERT_EQ(::syscall(SYS_io_submit, context_, 1, requests), 1);
        io_event done{};
        ASSERT_EQ(::syscall(SYS_io_getevents, context_, 1, 1, &done, nullptr), 1);
        EXPECT_EQ(done.res, static_cast<std::int64_t>(bytes.size()));
    }

private:
    void close_file() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int fd_ = -1;
    aio_context_t context_ = 0;
};

TEST_F(DefinitionsCacheTest, AsynchronousWritesOfAWriterThatKeepsTheFileOpenAreSeen) {
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    AsynchronousWriter writer;
    writer.hold(definitions());
    ASSERT_TRUE(writer.ready());
    // The same size, a longer text, the same size again, the same text a line longer.
    for (const std::string bytes : {"A=2\n", "A=33\n", "A=44\n", "A=4\n\n"}) {
        SCOPED_TRACE(bytes);
        wait_past_last_change(definitions());
        writer.write_at_start(bytes);
        const std::string fresh = described(load_variables_and_functions(definitions()));
        EXPECT_EQ(described(cache.current()), fresh);
    }
    EXPECT_EQ(described(cache.current()), "A=4\n");
}

// A change of the lower layer of an overlay mount, under a file that the upper layer does
// not hold: the overlay's file makes no event. The mount is made in a user namespace of a
// child process, so the test needs no privilege; where such namespaces are refused it is
// skipped.
TEST_F(DefinitionsCacheTest, AChangeOfAnOverlaysLowerLayerIsSeen) {
    const fs::path lower = file("lower");
    const fs::path upper = file("upper");
    const fs::path work = file("work");
    const fs::path merged = file("merged");
    for (const fs::path& made : {lower, upper, work, merged}) {
        fs::create_directory(made);
    }
    write(lower / "VARIABLES.TXT", "A=1\n");
    constexpr int kNoOverlay = 77;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only what the child writes to its standard error reaches the test's output.
        const auto map = [](const char* file, const std::string& line) {
            std::ofstream out(file);
            out << line;
            out.flush();
            return static_cast<bool>(out);
        };
        const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + upper.string() +
                                    ",workdir=" + work.string();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !map("/proc/self/setgroups", "deny") ||
            !map("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !map("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0) {
            std::perror("overlay mount");
            ::_exit(kNoOverlay);
        }
        const fs::path shown = merged / "VARIABLES.TXT";
        DefinitionsCache cache(shown);
        int stale = described(cache.current()) == "A=1\n" ? 0 : 1;
        for (const char* bytes : {"A=2\n", "A=33\n", "A=44\n", "A=4\n\n"}) {
            wait_past_last_change(lower / "VARIABLES.TXT");
            write(lower / "VARIABLES.TXT", bytes);
            const std::string fresh = described(load_variables_and_functions(shown));
            const std::string cached = described(cache.current());
            if (cached != fresh) {
                std::fprintf(stderr, "after %s: cached %s, fresh %s\n", bytes, cached.c_str(),
                             fresh.c_str());
                ++stale;
            }
        }
        ::_exit(stale == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoOverlay) {
        GTEST_SKIP() << "no overlay mount in a user namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "stale answers: see the child's output above";
}
#endif

// A long series of changes of every kind, drawn at random from a fixed seed: after each, both
// kinds of cache give what a fresh read gives.
TEST_F(DefinitionsCacheTest, ASeriesOfChangesGivesNoStaleAnswer) {
    std::mt19937 random(20261221);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    // A few lines of variables and functions, now and then a line that makes the load fail.
    const auto some_definitions = [&] {
        std::string text;
        for (int line = 0, lines = 1 + pick(4); line < lines; ++line) {
            switch (pick(8)) {
            case 0:
                text.append("F").append(std::to_string(pick(3))).append("[x]=x+");
                text.append(std::to_string(pick(100)));
                break;
            case 1:
                text += pick(4) == 0 ? "B==1" : "' note";
                break;
            default:
                text.append("V").append(std::to_string(pick(5))).append("=");
                text.append(std::to_string(pick(1000)));
            }
            text += pick(3) == 0 ? "\r\n" : "\n";
        }
        return text;
    };
    const fs::path path = definitions();
    const fs::path temporary = folder() / "VARIABLES.TXT.tmp";
#ifdef __linux__
    AsynchronousWriter writer;
#endif
    struct Change {
        const char* what;
        bool needs_the_file;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"rewritten", false, [&] { write(path, some_definitions()); }},
        {"rewritten at the same size", true,
         [&] {
             std::string text = content(path);
             for (char& c : text) {
                 if (c >= '0' && c <= '9') {
                     c = static_cast<char>('0' + pick(10));
                 }
             }
             write(path, text);
         }},
        {"a new file renamed over it", false,
         [&] {
             write(temporary, some_definitions());
             fs::rename(temporary, path);
         }},
        {"deleted", true, [&] { fs::remove(path); }},
        {"appended to", false,
         [&] { std::ofstream(path, std::ios::app | std::ios::binary) << some_definitions(); }},
        {"touched without a change", true,
         [&] { fs::last_write_time(path, fs::file_time_type::clock::now()); }},
        {"emptied", true, [&] { fs::resize_file(path, 0); }},
#ifdef __linux__
        {"written asynchronously at the same size", true,
         [&] {
             std::string text = content(path);
             std::reverse(text.begin(), text.end());
             writer.hold(path);
             wait_past_last_change(path);
             ASSERT_TRUE(writer.ready());
             writer.write_at_start(text);
         }},
#endif
    };
    write(path, some_definitions());
    DefinitionsCache every_load(path);
    DefinitionsCache after_io(path, CacheChecks::after_outside_io);
    int stale = 0;
    for (int step = 0; step < 400; ++step) {
        const Change& change =
            changes[static_cast<std::size_t>(pick(static_cast<int>(changes.size())))];
        if (change.needs_the_file && !fs::exists(path)) {
            continue;
        }
        change.make();
        after_io.note_outside_io();
        const std::string fresh = described(load_variables_and_functions(path));
        for (DefinitionsCache* cache : {&every_load, &after_io}) {
            const std::string cached = described(cache->current());
            if (cached != fresh) {
                ++stale;
                ADD_FAILURE() << "step " << step << ", " << change.what << ": cached\n"
                              << cached << "fresh\n"
                              << fresh;
            }
        }
    }
    EXPECT_EQ(stale, 0);
}

} // namespace
} // namespace norvique

namespace norvique {
namespace {

// The parts one after the other (g++ 12 warns wrongly on "V" + std::to_string(n)).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

// What every evaluation gets from resolved definitions, as one text to compare: the failure
// or the budget left, and the outcomes of formulas using the variables.
std::string described(const ResolvedDefinitions& resolved,
                      const std::vector<std::string>& formulas) {
    if (resolved.failure()) {
        return "failure: " + resolved.failure()->description;
    }
    const WorkBudget& left = resolved.budget_left();
    std::string text = std::to_string(left.integer_bits) + " " +
                       std::to_string(left.substituted_bytes) + " " + std::to_string(left.calls) +
                       " " + std::to_string(left.evaluated_bytes) + " " +
                       std::to_string(left.scanned_bytes) + "\n";
    const DefinitionsSource source([&]() -> const ResolvedDefinitions& { return resolved; });
    for (const std::string& formula : formulas) {
        const EvaluationOutcome outcome = evaluate_formula(formula, source);
        text += formula + ": " + outcome.message +
                (outcome.value ? to_canonical_text(*outcome.value) : "") + "\n";
    }
    return text;
}

// Resolving again after a change starts from what was resolved before it: files of many
// variables (chains, values beyond 64 bits whose texts are paid for, names set again, now
// and then one that fails), changed at random places, give what resolving them afresh
// gives, evaluated in between as a program would.
TEST_F(DefinitionsCacheTest, ResolvingAfterAChangeGivesWhatResolvingAfreshGives) {
    std::mt19937 random(20261221);
    const auto pick = [&](std::size_t below) {
        return static_cast<std::size_t>(random() % static_cast<unsigned>(below));
    };
    // Twenty values beyond 64 bits and twenty small ones in front, never changed, which
    // the lines after them use: a value's text is paid for by the first line that needs it.
    constexpr std::size_t kFront = 40;
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < kFront / 2; ++k) {
        lines.push_back(joined({"B", std::to_string(k), "=2**", std::to_string(64 + 7 * k)}));
        lines.push_back(joined({"V", std::to_string(k), "=", std::to_string(k)}));
    }
    const auto some_line = [&](std::size_t at) {
        const std::string n = std::to_string(at);
        const std::string front = std::to_string(pick(kFront / 2));
        switch (pick(40)) {
        case 0:
            return joined({"V", front, "=", std::to_string(pick(50))}); // set again
        case 1:
        case 2:
        case 3:
            return joined({"' note ", n});
        default:
            // Seldom, so that some values are first needed far into the file.
            if (pick(30) == 0) {
                return joined({"C", n, "=B", front, "*3+V", front});
            }
            return joined({"V", n, "=V", front, "+", std::to_string(pick(9)), "*1.5"});
        }
    };
    for (std::size_t at = kFront; at < 900; ++at) {
        lines.push_back(some_line(at));
    }
    const fs::path path = definitions();
    DefinitionsCache cache(path);
    int resolved_steps = 0;
    for (int step = 0; step < 80; ++step) {
        // Most changes near the end, where resolving again saves most; some anywhere.
        const std::size_t at =
            pick(3) == 0
                ? kFront + pick(lines.size() - kFront)
                : lines.size() - 1 - pick(std::min<std::size_t>(lines.size() - kFront, 300));
        switch (pick(4)) {
        case 0:
            lines[at] = some_line(at);
            break;
        case 1:
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 2:
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), some_line(at));
            break;
        default:
            lines.push_back(some_line(lines.size()));
        }
        // Now and then a variable that fails, for this step only: resolving stops there,
        // and the next step resolves past it again.
        std::vector<std::string> written = lines;
        if (pick(6) == 0) {
            written.insert(written.begin() + static_cast<std::ptrdiff_t>(at), "E=1/0");
        }
        std::string text;
        for (const std::string& line : written) {
            text += line + "\n";
        }
        write(path, text);
        std::vector<std::string> formulas;
        for (int k = 0; k < 12; ++k) {
            const std::string& line = lines[pick(lines.size())];
            formulas.push_back(joined({line.substr(0, line.find('=')), "*2"}));
        }
        const LoadedDefinitions loaded = load_variables_and_functions(path);
        const ResolvedDefinitions fresh(loaded);
        const std::string expected = described(fresh, formulas);
        const std::string cached = described(cache.resolved(), formulas);
        ASSERT_EQ(cached, expected) << "step " << step << ", line " << at;
        resolved_steps += fresh.failure() ? 0 : 1;
    }
    EXPECT_EQ(cache.reads(), 80u);
    EXPECT_GT(resolved_steps, 50); // the failures stay the exception
}

} // namespace
} // namespace norvique
