#pragma once
// Knowing, without opening it, that the file under a name has not changed since it was last
// read: a Linux inotify watch on its folder and on the file itself, confirmed by a look at
// the file's inode, size and times, which also change with the writes that no watch
// reports. Wherever such a watch cannot see every change, it answers "may have changed" at
// every call, and the caller reads the file anew each time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace norvique {

class ChangeWatch {
public:
    // Watches the name path.filename() in its folder (the working directory for a bare
    // name). The folder is taken once, as the working directory is: a path with folders in
    // it stays exact while those folders stay where they are.
    explicit ChangeWatch(std::filesystem::path path);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // True when nothing that a read of the file could show has changed since the last
    // before_read(); false when something may have, when before_read() has never been
    // called, or when changes cannot be seen here.
    bool unchanged();

    // To be called right before each read of the file: watches the file now under the name,
    // so that any change made after this call is seen by unchanged().
    void before_read();

    // Whether changes can be seen at all: Linux, inotify available, a folder whose files
    // only this machine changes, and the folder still in place.
    bool watching() const { return fd_ >= 0; }

    // A descriptor that becomes readable when a change may have come (to be polled, never
    // read: unchanged() takes what it holds); -1 while changes cannot be seen. It may be
    // closed by unchanged(): ask again after each call.
    int notification_handle() const { return fd_; }

private:
    // What a look at the file gives: its identity, size, times and type, each as far as
    // the file system gives it.
    struct Look {
        std::uint32_t given = 0; // which of the fields below the file system gave
        std::uint32_t mode = 0;
        bool mount_root = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified_seconds = 0;
        std::uint32_t modified_nanoseconds = 0;
        std::int64_t changed_seconds = 0;
        std::uint32_t changed_nanoseconds = 0;
        bool operator==(const Look&) const = default;
    };

    // The look at the file open as `fd`, or nullopt when it cannot be had.
    static std::optional<Look> look_at(int fd);

    void stop_watching();
    void let_go_of_file();
    bool drain_events();

    std::filesystem::path path_;
    std::string name_;
    int fd_ = -1;
    int folder_wd_ = -1;
    int file_wd_ = -1;
    bool file_seen_whole_ = false; // every change of the file read last is reported
    int file_fd_ = -1;             // the file read last, held open for the looks (O_PATH)
    std::optional<Look> looked_;   // that file as it was right before the last read
};

} // namespace norvique
