/* A stand-in for SDL_GL_SwapWindow, loaded into the real game with LD_PRELOAD, for tests of the
 * frame loop from outside:
 *   PRESENT_PROBE_STALL_AFTER=<seconds>  from that long after the first frame on, a swap never
 *                                        returns: the calling thread waits forever in the probe,
 *                                        outside SDL, Xlib and the driver, holding none of their
 *                                        locks;
 *   PRESENT_PROBE_STALL_FILE=<path>      when that stall begins, "stalled <frames>" (the frames
 *                                        presented before it) is written to the file, so that a
 *                                        test knows the main thread is stuck without guessing;
 *   PRESENT_PROBE_COUNT_FILE=<path>      about once a second, the number of frames presented so
 *                                        far is written to the file (replacing its contents),
 *                                        then the seconds since the first frame and, when the
 *                                        allocation probe is loaded too, the heap allocations
 *                                        so far.
 * Every other swap is SDL's own. */
#define _GNU_SOURCE
#include <SDL.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double seconds_now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Writes `line` to `path` through a temporary file, so that a reader sees all of it or nothing.
static void write_whole(const char* path, const char* line)
{
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.part", path);
    FILE* file = fopen(temporary, "w");
    if (file == NULL) return;
    fputs(line, file);
    fclose(file);
    rename(temporary, path);
}

static void write_count(const char* path, unsigned long long frames, double seconds)
{
    unsigned long long (*allocations)(void) =
        (unsigned long long (*)(void))dlsym(RTLD_DEFAULT, "malloc_probe_count");
    char line[128];
    if (allocations != NULL)
        snprintf(line, sizeof line, "%llu %.6f %llu\n", frames, seconds, allocations());
    else
        snprintf(line, sizeof line, "%llu %.6f\n", frames, seconds);
    write_whole(path, line);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real_swap)(SDL_Window*) = NULL;
    static double first_frame = 0.0;
    static double last_count = 0.0;
    static unsigned long long frames = 0;

    if (real_swap == NULL) {
        real_swap = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        first_frame = seconds_now();
    }
    const double now = seconds_now();
    const char* count_file = getenv("PRESENT_PROBE_COUNT_FILE");
    const char* stall_after = getenv("PRESENT_PROBE_STALL_AFTER");
    if (stall_after != NULL && now - first_frame >= atof(stall_after)) {
        if (count_file != NULL) write_count(count_file, frames, now - first_frame);
        const char* stall_file = getenv("PRESENT_PROBE_STALL_FILE");
        if (stall_file != NULL) {
            char line[64];
            snprintf(line, sizeof line, "stalled %llu\n", frames);
            write_whole(stall_file, line);
        }
        for (;;) pause();
    }
    real_swap(window);
    ++frames;
    if (count_file != NULL && now - last_count >= 1.0) {
        write_count(count_file, frames, now - first_frame);
        last_count = now;
    }
}
