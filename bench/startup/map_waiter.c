// map_waiter [--settle MS] [--timeout S] -- PROGRAM [ARG...]
// Starts PROGRAM, waits until a window that it owns (by _NET_WM_PID) is managed by the
// window manager and viewable, then prints one line
//   map_ms=<launch to viewable> rss_kb=<VmRSS after settling> hwm_kb=<VmHWM>
// and ends the program. Timing inside this helper keeps its own start-up out of the
// figures. Needs a window manager that keeps _NET_CLIENT_LIST (openbox does).
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Windows vanish while we look at them; that is no reason to stop.
static int ignore_x_error(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0;
}

static long window_pid(Display* display, Window window, Atom net_wm_pid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != NULL && count == 1 && format == 32) {
        pid = (long)*(unsigned long*)data;
    }
    if (data != NULL) {
        XFree(data);
    }
    return pid;
}

// A viewable window managed for `pid`, or None.
static Window find_mapped_window(Display* display, pid_t pid, Atom client_list, Atom net_wm_pid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    Window found = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) != Success ||
        data == NULL) {
        return None;
    }
    Window* windows = (Window*)data;
    for (unsigned long i = 0; i < count && found == None; ++i) {
        if (window_pid(display, windows[i], net_wm_pid) != pid) {
            continue;
        }
        XSelectInput(display, windows[i], StructureNotifyMask);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, windows[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = windows[i];
        }
    }
    XFree(data);
    return found;
}

static long status_kb(pid_t pid, const char* field) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        return -1;
    }
    char line[256];
    long value = -1;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, file) != NULL) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            value = strtol(line + length + 1, NULL, 10);
            break;
        }
    }
    fclose(file);
    return value;
}

static void sleep_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

static void end_program(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            return;
        }
        sleep_ms(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

int main(int argc, char** argv) {
    long settle_ms = 1000;
    double timeout_ms = 30000;
    int first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
            settle_ms = strtol(argv[++first], NULL, 10);
        } else if (strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
            timeout_ms = strtod(argv[++first], NULL) * 1000;
        } else if (strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            break;
        }
    }
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--settle MS] [--timeout S] -- PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "map_waiter: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    // Listen before launching, so that no change of the client list can be missed.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask | SubstructureNotifyMask);
    XSync(display, False);

    double start = now_ms();
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[first], NULL, NULL, argv + first, environ);
    if (spawned != 0) {
        fprintf(stderr, "map_waiter: cannot start %s: %s\n", argv[first], strerror(spawned));
        return 2;
    }

    Window window = None;
    double mapped = 0;
    while (window == None) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        window = find_mapped_window(display, pid, client_list, net_wm_pid);
        if (window != None) {
            mapped = now_ms();
            break;
        }
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "map_waiter: %s ended before showing a window\n", argv[first]);
            return 1;
        }
        double left = timeout_ms - (now_ms() - start);
        if (left <= 0) {
            fprintf(stderr, "map_waiter: no window from %s\n", argv[first]);
            end_program(pid);
            return 1;
        }
        // Wake on the next X event, or at least every 50 ms to notice an early exit.
        int fd = ConnectionNumber(display);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval wait = {0, 50000};
        if (select(fd + 1, &readable, NULL, NULL, &wait) < 0 && errno != EINTR) {
            break;
        }
    }

    sleep_ms(settle_ms);
    long rss = status_kb(pid, "VmRSS");
    long hwm = status_kb(pid, "VmHWM");
    printf("map_ms=%.1f rss_kb=%ld hwm_kb=%ld\n", mapped - start, rss, hwm);
    end_program(pid);
    XCloseDisplay(display);
    return 0;
}
