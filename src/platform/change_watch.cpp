#include "change_watch.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

// What the watch sees: every change made through the file system calls, whichever name or
// link the writer used, since the file's own inode is watched as well as its folder. Some
// writes reach the file without any event: asynchronous writes (io_submit) by a writer that
// keeps the file open, and a change of the lower layer of an overlay mount under the name.
// They still give the file a new modification and change time, or a new size or inode, so
// each "unchanged" of the watch is confirmed by a look at these (one statx of the file, held
// open since it was read).
//
// Not seen, then: a change that no event reports and that leaves size, inode and both times
// as they were. The times are those of the kernel's clock for file times: on file systems
// with fine-grained times after a look (Linux 6.13 and later: ext4, XFS, Btrfs, tmpfs) any
// later change gets a new time; elsewhere a change within the same tick of that clock (a
// few milliseconds) as the change before it, and of the same size, goes unseen, and on a
// file system that keeps whole seconds, within the same second. A write through a shared
// memory mapping is such a write as long as its pages are already dirty, and a file system
// mounted onto the name while the program runs needs the administrator. A definitions file
// is a small text file saved by a text editor with write() (most through a new file renamed
// over the old one), which is always seen.

namespace norvique {

#ifdef __linux__

namespace {

// The name coming to point elsewhere (created, deleted, renamed to or from), its content
// or readability changing (written, attributes), the folder itself going away or moving.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                      IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR;
// The file itself, also when written or made unreadable through another hard link, which
// its folder never hears of.
constexpr std::uint32_t kFileMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DONT_FOLLOW;

// File systems whose files other machines (or the kernel itself) change without any event
// here: network and cluster file systems, FUSE (sshfs, virtiofs shares, ...), and the
// kernel's own pseudo files.
constexpr std::array<std::uint32_t, 19> kUnwatchableFileSystems = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x7461636F, // OCFS2
    0x01161970, // GFS2
    0x0BD00BD0, // Lustre
    0x47504653, // GPFS
    0x786F4256, // VirtualBox shared folders
    0x564C,     // NCP
    0x13661366, // OrangeFS
    0x9FA0,     // proc
    0x62656572, // sysfs
};

bool changed_by_others_unseen(const std::filesystem::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return true;
    }
    const auto type = static_cast<std::uint32_t>(info.f_type);
    for (const std::uint32_t unwatchable : kUnwatchableFileSystems) {
        if (type == unwatchable) {
            return true;
        }
    }
    return false;
}

// A symbolic link's target can change without a word to this folder, and a mount onto the
// name puts another file system's file there: neither is watched here.
bool is_plain_entry(std::uint32_t mode, bool mount_root) {
    return !S_ISLNK(mode) && !mount_root;
}

} // namespace

std::optional<ChangeWatch::Look> ChangeWatch::look_at(int fd) {
    constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, kWanted, &info) != 0) {
        return std::nullopt;
    }
    Look look;
    look.given = info.stx_mask & kWanted;
    look.mode = info.stx_mode;
    look.mount_root = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    look.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
    if ((look.given & STATX_INO) != 0) {
        look.inode = info.stx_ino;
    }
    if ((look.given & STATX_SIZE) != 0) {
        look.size = info.stx_size;
    }
    if ((look.given & STATX_MTIME) != 0) {
        look.modified_seconds = info.stx_mtime.tv_sec;
        look.modified_nanoseconds = info.stx_mtime.tv_nsec;
    }
    if ((look.given & STATX_CTIME) != 0) {
        look.changed_seconds = info.stx_ctime.tv_sec;
        look.changed_nanoseconds = info.stx_ctime.tv_nsec;
    }
    return look;
}

ChangeWatch::ChangeWatch(std::filesystem::path path)
    : path_(std::move(path)), name_(path_.filename().string()) {
    const std::filesystem::path folder =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    // "." and ".." name a folder, not a file in it.
    if (name_.empty() || name_ == "." || name_ == ".." || changed_by_others_unseen(folder)) {
        return;
    }
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    folder_wd_ = ::inotify_add_watch(fd_, folder.c_str(), kFolderMask);
    if (folder_wd_ < 0) {
        stop_watching(); // out of watches, or the folder cannot be read
    }
}

ChangeWatch::~ChangeWatch() {
    stop_watching();
}

void ChangeWatch::stop_watching() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    folder_wd_ = -1;
    file_wd_ = -1;
    file_seen_whole_ = false;
    let_go_of_file();
}

void ChangeWatch::let_go_of_file() {
    if (file_fd_ >= 0) {
        ::close(file_fd_);
    }
    file_fd_ = -1;
    looked_.reset();
}

bool ChangeWatch::unchanged() {
    if (fd_ < 0) {
        return false;
    }
    // A change stays reported until the file is read again.
    if (!drain_events()) {
        file_seen_whole_ = false;
    }
    // The writes no event reports (see the top of this file) show in the look. Where the
    // name held nothing, the folder's events report whatever comes to it.
    if (file_seen_whole_ && file_fd_ >= 0) {
        const std::optional<Look> now = look_at(file_fd_);
        file_seen_whole_ = now && now == looked_;
    }
    return file_seen_whole_;
}

// Takes every event queued so far; false when one of them may concern the file. Events for
// the folder's other files (the output of a redirection, say) are taken and dropped.
bool ChangeWatch::drain_events() {
    constexpr std::size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) std::array<char, 16 * kLargestEvent> buffer;
    bool quiet = true;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                stop_watching();
                return false;
            }
            return quiet;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                quiet = false; // events were lost: anything may have happened
            } else if (event.wd == folder_wd_) {
                if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
                    stop_watching(); // the folder went, moved or lost its watch
                    return false;
                }
                // No name: the folder's own attributes, hence whether its files can be reached.
                if (event.len == 0 || std::string_view(name, ::strnlen(name, event.len)) == name_) {
                    quiet = false;
                }
            } else if (event.wd == file_wd_) {
                if ((event.mask & IN_IGNORED) != 0) {
                    file_wd_ = -1;
                }
                quiet = false;
            }
            // Any other watch was on a file that the name no longer holds.
        }
        // Room left for one more event of any size: the queue was empty.
        if (static_cast<std::size_t>(got) + kLargestEvent <= buffer.size()) {
            return quiet;
        }
    }
}

void ChangeWatch::before_read() {
    if (fd_ < 0) {
        return;
    }
    const int wd = ::inotify_add_watch(fd_, path_.c_str(), kFileMask);
    const int watch_error = errno;
    if (file_wd_ >= 0 && file_wd_ != wd) {
        ::inotify_rm_watch(fd_, file_wd_);
    }
    file_wd_ = wd < 0 ? -1 : wd;
    let_go_of_file();
    if (wd < 0) {
        // Nothing by that name: the folder reports its coming. Any other failure (refused,
        // out of watches) leaves the file unwatched.
        file_seen_whole_ = watch_error == ENOENT;
        return;
    }
    // Held open, so that a look costs no walk of the path; an O_PATH descriptor opens the
    // file for nothing, so no other program's lease or lock hears of it. A file put under the name
    // after the watch was added is reported by the folder. The look is taken after the watch is in
    // place and before the read: a change after it shows in an event or in the next look, one
    // before it in what the read gives.
    file_fd_ = ::open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file_fd_ >= 0) {
        looked_ = look_at(file_fd_);
    }
    file_seen_whole_ = looked_ && is_plain_entry(looked_->mode, looked_->mount_root);
}

#else

// Elsewhere nothing is watched: every call says "may have changed".
ChangeWatch::ChangeWatch(std::filesystem::path path) : path_(std::move(path)) {}
ChangeWatch::~ChangeWatch() = default;
void ChangeWatch::stop_watching() {}
void ChangeWatch::let_go_of_file() {}
bool ChangeWatch::unchanged() {
    return false;
}
bool ChangeWatch::drain_events() {
    return false;
}
void ChangeWatch::before_read() {}

#endif

} // namespace norvique
