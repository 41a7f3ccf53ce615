/* Starts a command and prints the milliseconds from just before fork until
   the first top-level window whose _NET_WM_PID is the child's is mapped
   (MapNotify on the root window), with the child's peak memory and processor
   time until then, then ends the child. With -n COUNT it waits on for the
   COUNT-th window of the child, printing a line "map MS NAME" for each one
   mapped before it. */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static long window_pid(Display *d, Window w, Atom pidAtom)
{
    Atom type; int format; unsigned long n, after; unsigned char *data = NULL; long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success
        && data && n == 1)
        pid = (long)*(unsigned long *)data;
    if (data) XFree(data);
    return pid;
}

static int ignore_errors(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

int main(int argc, char **argv)
{
    int anyPid = 0;
    int count = 1;
    if (argc > 1 && strcmp(argv[1], "-a") == 0) { anyPid = 1; ++argv; --argc; }
    if (argc > 2 && strcmp(argv[1], "-n") == 0) { count = atoi(argv[2]); argv += 2; argc -= 2; }
    if (argc < 2) { fprintf(stderr, "usage: mapwait [-a] [-n COUNT] CMD [ARG...]\n"); return 2; }
    const double limit = count > 1 ? 600000 : 60000;
    long winpid = -1;
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 2; }
    XSetErrorHandler(ignore_errors);
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    double t0 = now_ms();
    pid_t child = fork();
    if (child == 0) { execvp(argv[1], argv + 1); _exit(127); }
    int fd = ConnectionNumber(d);
    double seen = -1; char name[256] = "";
    while (seen < 0) {
        while (XPending(d)) {
            XEvent ev; XNextEvent(d, &ev);
            if (ev.type == MapNotify) {
                Window w = ev.xmap.window;
                long wp = window_pid(d, w, pidAtom);
                if (wp == child || (anyPid && wp > 0)) {
                    double at = now_ms();
                    Atom type; int format; unsigned long n, after; unsigned char *data = NULL;
                    name[0] = 0;
                    if (XGetWindowProperty(d, w, nameAtom, 0, 64, False, utf8, &type, &format, &n, &after, &data) == Success && data)
                        snprintf(name, sizeof name, "%s", (char *)data);
                    if (data) XFree(data);
                    if (--count > 0) {
                        printf("map\t%.1f\t%s\n", at - t0, name);
                        fflush(stdout);
                        continue;
                    }
                    winpid = wp;
                    seen = at;
                    break;
                }
            }
        }
        if (seen >= 0) break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) { fprintf(stderr, "child ended before a window showed\n"); return 3; }
        if (now_ms() - t0 > limit) { fprintf(stderr, "timeout\n"); kill(child, SIGKILL); waitpid(child, NULL, 0); return 3; }
        fd_set set; FD_ZERO(&set); FD_SET(fd, &set);
        struct timeval tv = {0, 20000};
        select(fd + 1, &set, NULL, NULL, &tv);
    }
    char path[64], line[256], hwm[64] = "?", rss[64] = "?";
    snprintf(path, sizeof path, "/proc/%ld/status", winpid);
    FILE *st = fopen(path, "r");
    if (st) {
        while (fgets(line, sizeof line, st)) {
            if (!strncmp(line, "VmHWM:", 6)) sscanf(line + 6, "%63s", hwm);
            if (!strncmp(line, "VmRSS:", 6)) sscanf(line + 6, "%63s", rss);
        }
        fclose(st);
    }
    /* Processor time of the process's main thread until then (from the
       scheduler's statistics): what the start costs, also on a busy machine. */
    double cpu = -1;
    snprintf(path, sizeof path, "/proc/%ld/schedstat", winpid);
    st = fopen(path, "r");
    if (st) {
        unsigned long long ns = 0;
        if (fscanf(st, "%llu", &ns) == 1)
            cpu = ns / 1e6;
        fclose(st);
    }
    printf("%.1f\t%s\thwm_kB=%s\trss_kB=%s\tcpu_ms=%.1f\n", seen - t0, name, hwm, rss, cpu);
    fflush(stdout);
    kill((pid_t)winpid, SIGTERM);
    for (int i = 0; i < 100; ++i) { if (waitpid(child, NULL, WNOHANG) == child) return 0; usleep(20000); }
    kill(child, SIGKILL); waitpid(child, NULL, 0);
    return 0;
}
